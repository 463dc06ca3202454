# The two everyday commands: `make run` and `make test`. Both install what is
# missing first (scripts/install-deps.sh), then build with CMake.
BUILD       ?= build
RELEASE     ?= build-release
PACKAGE     ?= build-package
JOBS        ?= $(shell nproc)
MAKEFLAGS   += --no-print-directory
CMAKE_FLAGS ?=

.PHONY: all deps run test package python bench fuzz fidelity gui format clean

all: run

deps:
	@bash scripts/install-deps.sh

# Optimised build of the command-line tool, then convert the sample.
run: deps
	@cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DTARNOCK_TESTS=OFF -DTARNOCK_GUI=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(RELEASE) --target tarnock -j $(JOBS)
	@$(RELEASE)/cli/tarnock examples/sample.rtf -o $(RELEASE)/sample.html
	@echo "HTML written to $(abspath $(RELEASE))/sample.html"

# Debug build with warnings as errors and the address and undefined-behaviour
# sanitizers; every test runs through ctest.
test: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Debug -DTARNOCK_SANITIZE=ON -DTARNOCK_WERROR=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Debian packages (tarnock, libtarnock-dev; with Qt libtarnock-qt-dev and
# tarnock-demo) from a Release build for /usr, written to $(PACKAGE)/.
package: deps
	@bash scripts/package.sh $(abspath $(PACKAGE)) $(CMAKE_FLAGS)

# Optimised build of the Python module `tarnock` (and the tool), in $(RELEASE)/python.
python: deps
	@cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DTARNOCK_TESTS=OFF -DTARNOCK_GUI=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(RELEASE) --target tarnock_python tarnock -j $(JOBS)
	@echo "Python module in $(abspath $(RELEASE))/python: PYTHONPATH=$(abspath $(RELEASE))/python /usr/bin/python3 -c 'import tarnock'"

bench: deps
	@if [ -x bench/run.sh ]; then bash bench/run.sh; else echo "bench: not built yet"; fi

fuzz: deps
	@if [ -x fuzz/run.sh ]; then bash fuzz/run.sh; else echo "fuzz: not built yet"; fi

# The corpus figures (words and structure) of both converters.
fidelity: deps
	@bash scripts/fidelity.sh

gui: deps
	@cmake -S . -B $(RELEASE)-gui -DCMAKE_BUILD_TYPE=Release -DTARNOCK_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(RELEASE)-gui --target tarnock_demo -j $(JOBS)
	@cd $(RELEASE)-gui/demo && ./tarnock_demo $(if $(FILE),"$(abspath $(FILE))")

# Lays out every C++ file of the project by .clang-format, in place.
FORMAT_DIRS := $(wildcard platform converter rtf html5 cli qtplatform contextmenu demo tests bench fuzz examples)
format:
	@TARNOCK_FORMAT=1 bash scripts/install-deps.sh
	@find $(FORMAT_DIRS) -name '*.cpp' -o -name '*.h' | sort | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(RELEASE) $(RELEASE)-gui $(PACKAGE) build-bench
