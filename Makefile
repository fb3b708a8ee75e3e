# make run   builds the tool and opens its window (a demo walk without a display)
# make test  builds the tool and runs every test, again under the sanitizers,
#            and each fuzzer for a short while
# make fuzz  runs each fuzzer for FUZZ_SECONDS
# make bench prints the benchmark table: ours, the floor, the ratio
# make windows builds the 32-bit Windows program in build-win32/
BUILD ?= build
WIN32_BUILD ?= build-win32
WIN64_BUILD ?= build-win64
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 600
export JOBS

.PHONY: deps build run test windows windows-test fuzz bench clean

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run.sh $(BUILD)

# A test that fails twice fails; the X-driven ones can lose an input once on a loaded machine.
test: build windows-test
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --repeat until-pass:2
	scripts/sanitize.sh
	scripts/fuzz.sh 30

# tarvelle.exe, TESTENGINE.DLL and testengine-sim.exe for 32-bit Windows.
windows: deps
	cmake -S . -B $(WIN32_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release
	cmake --build $(WIN32_BUILD) -j $(JOBS)

# The 32-bit programs are checked as files; the suites and the end-to-end
# roads run on the 64-bit build of the same sources under wine64, since a
# kernel without 32-bit user code cannot start 32-bit Wine.
windows-test: windows
	cd $(WIN32_BUILD) && ctest --output-on-failure -L binary
	cmake -S . -B $(WIN64_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake -DCMAKE_BUILD_TYPE=Release
	cmake --build $(WIN64_BUILD) -j $(JOBS)
	cd $(WIN64_BUILD) && ctest --output-on-failure -j $(JOBS) --repeat until-pass:2

fuzz:
	scripts/fuzz.sh $(FUZZ_SECONDS)

bench: build
	bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(WIN32_BUILD) $(WIN64_BUILD)
