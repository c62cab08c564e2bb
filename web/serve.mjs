// Serves the built page from one folder on 127.0.0.1 (a secure context, as Web Serial
// needs), cross-origin isolated, and prints its address: `node web/serve.mjs
// build-web/site [port]`. Port 0 takes a free one. Only files inside the folder are
// served, read-only: a symbolic link that leads out of it is not followed.
import { createServer } from 'node:http';
import { readFile, realpath, stat } from 'node:fs/promises';
import { extname, join, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm', '.HLP': 'text/plain; charset=ibm437', '.json': 'application/json',
};

// Starts the server; resolves to { server, url }.
export async function serve(folder, port = 0, host = '127.0.0.1') {
  const root = await realpath(resolve(folder));
  const inside = (path) => path === root || path.startsWith(root + sep);
  const server = createServer(async (request, response) => {
    try {
      const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
      const named = resolve(join(root, path.endsWith('/') ? path + 'index.html' : path));
      if (!inside(named)) throw new Error('outside');
      const file = await realpath(named);
      if (!inside(file)) throw new Error('outside');
      if (!(await stat(file)).isFile()) throw new Error('not a file');
      const body = await readFile(file);
      response.writeHead(200, {
        'Content-Type': types[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache',
        // Cross-origin isolation: the page's clock then counts in microseconds, not in
        // tenths of a millisecond, which the 4 ms pacing of a send needs.
        'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp',
      });
      response.end(request.method === 'HEAD' ? undefined : body);
    } catch (e) {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not found\n');
    }
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, host, () => done({ server, url: `http://${host}:${server.address().port}/` }));
  });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [folder = 'build-web/site', port = '8080'] = process.argv.slice(2);
  const { url } = await serve(folder, Number(port));
  console.log(`kt4 is served at ${url} (Ctrl-C ends it)`);
}
