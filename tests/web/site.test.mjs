// What is put on a server: the built site holds the page and nothing else of the build,
// and web/serve.mjs gives out only what lies inside the folder it serves, links included.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readdirSync, readFileSync, symlinkSync, writeFileSync } from 'node:fs';
import { get } from 'node:http';
import { join, relative } from 'node:path';
import { root, tempDir, webSite } from './harness.mjs';

const { serve } = await import(join(root, 'web', 'serve.mjs'));

function filesBelow(dir) {
  return readdirSync(dir, { withFileTypes: true, recursive: true })
    .filter((entry) => !entry.isDirectory())
    .map((entry) => relative(dir, join(entry.parentPath, entry.name)))
    .sort();
}

describe('the site', () => {
  test('holds the page, the widget and its licence, and nothing of the build', () => {
    assert.deepEqual(filesBelow(webSite), ['KT4.HLP', 'index.html', 'kt4-page.css', 'kt4-page.js', 'kt4.js', 'kt4.wasm',
      'xterm/LICENSE', 'xterm/xterm.css', 'xterm/xterm.js']);
    assert.deepEqual(readFileSync(join(webSite, 'xterm', 'LICENSE')),
      readFileSync(join(root, 'web', 'node_modules', '@xterm', 'xterm', 'LICENSE')));
  });
});

describe('serve.mjs', () => {
  // A folder served, beside one that is not: links into the other must not lead there.
  let server, url;
  before(async () => {
    const dir = tempDir('kt4-serve-');
    const site = join(dir, 'site'), secret = join(dir, 'secret');
    mkdirSync(join(site, 'sub'), { recursive: true });
    mkdirSync(secret);
    writeFileSync(join(site, 'index.html'), '<p>kt4</p>\n');
    writeFileSync(join(site, 'sub', 'page.js'), 'page();\n');
    writeFileSync(join(secret, 'CMakeCache.txt'), 'private\n');
    symlinkSync(join(site, 'sub', 'page.js'), join(site, 'alias.js'));
    symlinkSync(join(secret, 'CMakeCache.txt'), join(site, 'cache.txt'));
    symlinkSync(secret, join(site, 'include'));
    ({ server, url } = await serve(site));
  });
  after(() => server.close());

  const cases = [
    ['/', 200, '<p>kt4</p>\n'],
    ['/sub/page.js', 200, 'page();\n'],
    ['/alias.js', 200, 'page();\n'],
    ['/cache.txt', 404, 'not found\n'],
    ['/include/CMakeCache.txt', 404, 'not found\n'],
    ['/../secret/CMakeCache.txt', 404, 'not found\n'],
    ['/%2e%2e/secret/CMakeCache.txt', 404, 'not found\n'],
    ['/sub', 404, 'not found\n'],
    ['/missing.js', 404, 'not found\n'],
  ];
  for (const [path, status, body] of cases) {
    test(`GET ${path}: ${status}`, async () => {
      // Sent as it is written: a URL would fold the dots away before they reach the server.
      const { hostname, port } = new URL(url);
      const response = await new Promise((resolve, reject) => get({ hostname, port, path }, resolve).on('error', reject));
      let text = '';
      for await (const chunk of response) text += chunk;
      assert.equal(response.statusCode, status);
      assert.equal(text, body);
    });
  }
});
