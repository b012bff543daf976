# Set-up commands: `make run` renders the example site, `make test` runs every test.
JOBS ?= $(shell nproc)
BUILD ?= build

.PHONY: all deps deps-test configure build build-all test run asan tsan fuzz bench clean format format-check

all: build

deps:
	bash scripts/install-deps.sh

deps-test:
	bash scripts/install-deps.sh --test

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

# The program only.
build: configure
	cmake --build $(BUILD) -j$(JOBS) --target quorvel

# The program, the tests and the benchmarks.
build-all: configure
	cmake --build $(BUILD) -j$(JOBS)

test: deps-test format-check build-all
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

run: deps build
	./$(BUILD)/quorvel -in example -out example/html -create

asan: deps-test
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=address
	cmake --build build-asan -j$(JOBS)
	cd build-asan && ctest --output-on-failure -j$(JOBS)

tsan: deps-test
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=thread
	cmake --build build-tsan -j$(JOBS) --target jobm_test progress_test serve_test
	cd build-tsan && ctest --output-on-failure -R '^(Job|Progress|Bar|Screen|EventHub|Rebuilder)'

# libFuzzer harnesses of fuzz/ with ASan+UBSan, built with clang into build-fuzz (the other
# builds need no clang). fuzz/README.md says how to run one.
fuzz:
	bash scripts/install-deps.sh --fuzz
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON
	cmake --build build-fuzz -j$(JOBS) --target fuzzers

# C++ sources in the house style (.clang-format); `make test` checks it.
FORMAT_FILES = git ls-files '*.cpp' '*.h'
format:
	$(FORMAT_FILES) | xargs clang-format -i

format-check:
	$(FORMAT_FILES) | xargs clang-format --dry-run --Werror

clean:
	rm -rf $(BUILD) build-asan build-tsan build-fuzz example/html
