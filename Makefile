# Quick start: `make demo` (set up, build, run the demo) and `make test`
# (set up, build, run the whole suite).
BUILD ?= build
JOBS ?= $(shell nproc)
WERROR ?= OFF
CMAKE_ARGS ?=
FUZZ_SECONDS ?= 30

.PHONY: setup configure build demo test test-asan test-memdebug fuzz bench format format-check clean

setup:
	@tools/setup.sh

configure: setup
	cmake -S . -B $(BUILD) -G Ninja -DQUILLON_WERROR=$(WERROR) $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	demo/run.sh $(BUILD)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan:
	$(MAKE) test BUILD=build-asan \
	  CMAKE_ARGS="-DQUILLON_SANITIZE=address,undefined -DQUILLON_BENCH=OFF $(CMAKE_ARGS)"

# With the debugging allocator (bl_mem_*): builds and runs only the tests
# that check what goes through it, to keep the extra build small.
test-memdebug: setup
	cmake -S . -B build-memdebug -G Ninja -DQUILLON_WERROR=$(WERROR) \
	  -DQUILLON_MEM_DEBUG=ON -DQUILLON_BENCH=OFF $(CMAKE_ARGS)
	cmake --build build-memdebug -j $(JOBS) --target tessel_mem_debug_test
	ctest --test-dir build-memdebug --output-on-failure -R '^tessel_mem_debug_test$$'

# libFuzzer targets built with clang, each run for FUZZ_SECONDS.
fuzz: setup
	CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DQUILLON_FUZZ=ON \
	  -DQUILLON_SANITIZE=address,undefined -DQUILLON_TESTS=OFF -DQUILLON_BENCH=OFF
	cmake --build build-fuzz -j $(JOBS)
	tools/run_fuzzers.sh build-fuzz $(FUZZ_SECONDS)

# Benchmarks beside their peers; prints each figure and the ratio.
bench: build
	tools/run_benchmarks.sh $(BUILD)

# The tree's one style (.clang-format); format-check changes nothing.
format: setup
	tools/format.sh

format-check: setup
	tools/format.sh --check

clean:
	rm -rf build build-asan build-fuzz build-memdebug
