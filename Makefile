# The two commands of the README: `make run` and `make test`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
DEB_BUILD  ?= build-deb
JOBS       ?= $(shell nproc)
# The fuzz run of `make test` is short; `make fuzz` is a campaign of FUZZ_SECONDS per
# target, all targets at once, with FUZZ_JOBS workers each and its corpora, findings and
# logs in FUZZ_DIR (see scripts/fuzz.sh for the defaults).
FUZZ_SMOKE_SECONDS ?= 10
FUZZ_SECONDS ?= 900
FUZZ_DIR ?=
FUZZ_JOBS ?=
FUZZ_TARGETS ?=
# The browser build (Emscripten), the address make web-run serves it on, and the browser
# the page's tests and benchmarks drive.
WEB_BUILD ?= build-web
WEB_SITE   = $(WEB_BUILD)/site
WEB_PORT  ?= 8080
CHROMIUM  ?= $(shell command -v chromium 2>/dev/null || echo /usr/bin/chromium)
# Debian's Emscripten runs its optimizer under Node.js, which finds Debian's acorn here.
export NODE_PATH := /usr/share/nodejs$(if $(NODE_PATH),:$(NODE_PATH))

.PHONY: all deps configure build run deb test test-unit test-tiers test-asan fuzz-build fuzz-smoke fuzz bench clean \
        web-npm web web-run test-web bench-web

all: build

# Every group of Debian packages; each target below asks only for the groups it needs.
deps:
	@scripts/deps.sh

configure:
	@scripts/deps.sh build
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

# kt4 finds the build's copy of KT4.HLP beside itself through PATH.
run: configure
	@cmake --build $(BUILD) -j$(JOBS) --target kt4 kt4-tool
	@PATH="$(CURDIR)/$(BUILD)/bin:$$PATH" "$(CURDIR)/$(BUILD)/bin/kt4" $(ARGS)

# The Debian package, kt4_<version>_<arch>.deb in DEB_BUILD, built with Debian's flags.
deb:
	@scripts/deps.sh build deb
	@JOBS=$(JOBS) scripts/deb.sh $(DEB_BUILD)

# The unit tier alone (seconds); test-tiers runs every tier of tests/CMakeLists.txt.
test-unit: build
	@scripts/deps.sh test
	@cd $(BUILD) && ctest --output-on-failure -j$(JOBS) -L '^unit$$'

# The package tier (tests/package) checks the package that `deb` made in DEB_BUILD.
test-tiers: build deb
	@scripts/deps.sh test
	@cd $(BUILD) && KT4_DEB_DIR="$(CURDIR)/$(DEB_BUILD)" ctest --output-on-failure -j$(JOBS)

# Every tier but the package's again under the sanitizers (the package is no ASan build).
test-asan:
	@scripts/deps.sh build test
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKT4_SANITIZE=ON -DKT4_BENCH=OFF >/dev/null
	@cmake --build $(ASAN_BUILD) -j$(JOBS)
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	    ctest --output-on-failure -j$(JOBS) -LE '^package$$'

fuzz-build:
	@scripts/deps.sh build fuzz
	@CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKT4_FUZZ=ON -DKT4_BENCH=OFF -DKT4_TESTS=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j$(JOBS)

fuzz-smoke: fuzz-build
	@FUZZ_TARGETS="$(FUZZ_TARGETS)" scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SMOKE_SECONDS)

fuzz: fuzz-build
	@FUZZ_DIR="$(FUZZ_DIR)" FUZZ_JOBS="$(FUZZ_JOBS)" FUZZ_TARGETS="$(FUZZ_TARGETS)" \
	    scripts/fuzz.sh --campaign $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The page's npm packages from the lock file, installed again only when the lock changes.
web-npm:
	@scripts/deps.sh web
	@scripts/web-npm.sh web

web: web-npm
	@emcmake cmake -S web -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(WEB_BUILD) -j$(JOBS)

web-run: web
	@node web/serve.mjs $(WEB_SITE) $(WEB_PORT)

# The page in headless Chromium, beside the terminal build in tmux and the radio simulator.
test-web: web build
	@scripts/deps.sh test
	@CHROMIUM="$(CHROMIUM)" scripts/test-web.sh $(BUILD) $(WEB_SITE)

# deps first: as root everything is installed at once, otherwise one line names it all.
test: deps test-tiers test-asan fuzz-smoke test-web

bench: build
	@scripts/bench.sh $(BUILD)

bench-web: web build
	@KT4_BUILD="$(CURDIR)/$(BUILD)" KT4_WEB_SITE="$(CURDIR)/$(WEB_SITE)" CHROMIUM="$(CHROMIUM)" \
	    node bench/web/bench_page.mjs

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(DEB_BUILD) $(WEB_BUILD)
