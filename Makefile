# Set-up commands: `make run` renders the example site, `make test` runs every test.
JOBS ?= $(shell nproc)
BUILD ?= build
# The interpreter of the Python checks and tests (with Django and Pillow: Debian's own).
QV_PYTHON ?= /usr/bin/python3

.PHONY: all deps deps-test configure build build-all test run asan tsan fuzz bench clean format format-check layering-check

all: build

deps:
	bash scripts/install-deps.sh

deps-test:
	bash scripts/install-deps.sh --test

# Configures a new build directory as Release; a configured one keeps its settings (the
# build step reconfigures by itself when a CMakeLists.txt changes).
configure:
	@test -f $(BUILD)/CMakeCache.txt || \
	  cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DQV_PYTHON=$(QV_PYTHON)

# The program only.
build: configure
	cmake --build $(BUILD) -j$(JOBS) --target quorvel

# The program, the tests and the benchmarks.
build-all: configure
	cmake --build $(BUILD) -j$(JOBS)

# The steps run one after another, also under `make -j`: the build needs what deps-test
# installs. A build without GoogleTest has no tests, which fails instead of passing.
test:
	$(MAKE) deps-test
	$(MAKE) format-check
	$(MAKE) layering-check
	$(MAKE) build-all
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j$(JOBS)

run:
	$(MAKE) deps
	$(MAKE) build
	./$(BUILD)/quorvel -in example -out example/html -create

asan: deps-test
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=address \
	  -DQV_PYTHON=$(QV_PYTHON)
	cmake --build build-asan -j$(JOBS)
	cd build-asan && ctest --output-on-failure --no-tests=error -j$(JOBS)

tsan: deps-test
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=thread \
	  -DQV_PYTHON=$(QV_PYTHON)
	cmake --build build-tsan -j$(JOBS) --target jobm_test progress_test serve_test
	cd build-tsan && ctest --output-on-failure --no-tests=error -R '^(Job|Progress|Bar|Screen|EventHub|Rebuilder)'

# libFuzzer harnesses of fuzz/ with ASan+UBSan, built with clang into build-fuzz (the other
# builds need no clang). fuzz/README.md says how to run one.
fuzz:
	bash scripts/install-deps.sh --fuzz
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON
	cmake --build build-fuzz -j$(JOBS) --target fuzzers

# C++ sources in the house style (.clang-format); `make test` checks it. In a git checkout
# the tracked files, elsewhere (an unpacked archive) every source below the source folders;
# finding none is an error, never a pass.
FORMAT_FILES = if git ls-files --error-unmatch Makefile >/dev/null 2>&1; then \
	  git ls-files '*.cpp' '*.h'; \
	else \
	  find src tests fuzz bench \( -name '*.cpp' -o -name '*.h' \) -type f; \
	fi
FORMAT_LIST = files=$$($(FORMAT_FILES)); \
	if [ -z "$$files" ]; then echo "no C++ sources found to format" >&2; exit 1; fi
format:
	@$(FORMAT_LIST); echo "$$files" | xargs clang-format -i

format-check:
	@$(FORMAT_LIST); echo "$$files" | xargs clang-format --dry-run --Werror

# Folders depend only on folders listed before them in docs/architecture.md (the compiler
# refuses undeclared includes, but cannot tell the order); `make test` checks it.
layering-check:
	$(QV_PYTHON) scripts/check_layering.py .

clean:
	rm -rf $(BUILD) build-asan build-tsan build-fuzz example/html
