# Thin wrapper around CMake. `make demo` starts the program against the
# built-in simulated tool and driver; `make test` runs every test suite, then
# again in an AddressSanitizer + UndefinedBehaviorSanitizer build.

BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
# Suites at once. The real-time suites over pseudo-terminals and sockets run
# alone whatever this says (they keep to their timing only on a quiet
# machine); the suites on virtual time run side by side.
TEST_JOBS  ?= $(JOBS)
DEMO_ARGS  ?=

# Ninja where it is installed (install-deps adds it): it starts a target's
# compiles as soon as the headers they need are generated, not after every
# library it links is built, which keeps both cores busy. A build folder keeps
# the generator it was first configured with.
GENERATOR  ?= $(if $(shell command -v ninja 2>/dev/null),Ninja,Unix Makefiles)
generator   = $(if $(wildcard $(1)/CMakeCache.txt),,-G "$(GENERATOR)")

FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60

.PHONY: all deps build demo package test test-plain test-asan bench fuzz clean

all: build

deps:
	./scripts/install-deps

$(BUILD)/CMakeCache.txt: CMakeLists.txt
	cmake -S . -B $(BUILD) $(call generator,$(BUILD)) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	./$(BUILD)/apps/nelo-demo $(DEMO_ARGS)

# The Debian package, $(BUILD)/nelo_VERSION_ARCH.deb. `make test` builds it
# too: its suite unpacks it and runs what it holds.
package: build
	cmake --build $(BUILD) --target package

test: deps test-plain test-asan

test-plain: build
	cd $(BUILD) && ctest --output-on-failure -j $(TEST_JOBS)

# The sanitizer build: what the suites run, without the benchmarks, the demo
# and the screenshot tool.
$(ASAN_BUILD)/CMakeCache.txt: CMakeLists.txt
	cmake -S . -B $(ASAN_BUILD) $(call generator,$(ASAN_BUILD)) -DCMAKE_BUILD_TYPE=Debug \
	    -DNELO_SANITIZE=ON -DNELO_BUILD_BENCH=OFF -DNELO_BUILD_DEMO=OFF \
	    -DCMAKE_CXX_FLAGS_DEBUG=-g1

test-asan: deps $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(TEST_JOBS)

bench: build
	./$(BUILD)/bench/nelo-bench-link
	./$(BUILD)/bench/nelo-bench-link --tcp
	./$(BUILD)/bench/nelo-bench-firmware
	./$(BUILD)/bench/nelo-bench-readall
	./$(BUILD)/bench/nelo-bench-produce
	./$(BUILD)/bench/nelo-bench-records
	./$(BUILD)/bench/nelo-bench-outage
	./$(BUILD)/bench/nelo-bench-logfilter

# Every harness of fuzz/CMakeLists.txt for FUZZ_SECONDS each, from its seed
# corpus; what it finds new is kept in $(FUZZ_BUILD)/corpus, an input that
# fails a harness in $(FUZZ_BUILD) (named after the harness), and the first
# failure stops the run.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(call generator,$(FUZZ_BUILD)) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNELO_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	while read -r name seeds maxlen; do \
	    mkdir -p $(FUZZ_BUILD)/corpus/$$name && \
	    ./$(FUZZ_BUILD)/fuzz/$$name -max_total_time=$(FUZZ_SECONDS) \
	        -artifact_prefix=$(FUZZ_BUILD)/$$name- \
	        $${maxlen:+-max_len=$$maxlen} $(FUZZ_BUILD)/corpus/$$name $$seeds || exit 1; \
	done < $(FUZZ_BUILD)/fuzz/harnesses.txt

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
