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

.PHONY: all deps configure build run deb test test-unit test-tiers test-asan fuzz-build fuzz-smoke fuzz bench clean

all: build

deps:
	@scripts/deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

# kt4 finds the build's copy of KT4.HLP beside itself through PATH.
run: configure
	@cmake --build $(BUILD) -j$(JOBS) --target kt4 kt4-tool
	@PATH="$(CURDIR)/$(BUILD)/bin:$$PATH" "$(CURDIR)/$(BUILD)/bin/kt4" $(ARGS)

# The Debian package, kt4_<version>_<arch>.deb in DEB_BUILD, built with Debian's flags.
deb: deps
	@JOBS=$(JOBS) scripts/deb.sh $(DEB_BUILD)

# The unit tier alone (seconds); test-tiers runs every tier of tests/CMakeLists.txt.
test-unit: build
	@cd $(BUILD) && ctest --output-on-failure -j$(JOBS) -L '^unit$$'

# The package tier (tests/package) checks the package that `deb` made in DEB_BUILD.
test-tiers: build deb
	@cd $(BUILD) && KT4_DEB_DIR="$(CURDIR)/$(DEB_BUILD)" ctest --output-on-failure -j$(JOBS)

# Every tier but the package's again under the sanitizers (the package is no ASan build).
test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKT4_SANITIZE=ON -DKT4_BENCH=OFF >/dev/null
	@cmake --build $(ASAN_BUILD) -j$(JOBS)
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	    ctest --output-on-failure -j$(JOBS) -LE '^package$$'

fuzz-build: deps
	@CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKT4_FUZZ=ON -DKT4_BENCH=OFF -DKT4_TESTS=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j$(JOBS)

fuzz-smoke: fuzz-build
	@FUZZ_TARGETS="$(FUZZ_TARGETS)" scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SMOKE_SECONDS)

fuzz: fuzz-build
	@FUZZ_DIR="$(FUZZ_DIR)" FUZZ_JOBS="$(FUZZ_JOBS)" FUZZ_TARGETS="$(FUZZ_TARGETS)" \
	    scripts/fuzz.sh --campaign $(FUZZ_BUILD) $(FUZZ_SECONDS)

test: test-tiers test-asan fuzz-smoke

bench: build
	@scripts/bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(DEB_BUILD)
