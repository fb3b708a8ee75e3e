# make run    builds the tool and opens its window (the demo road without a display)
# make test   builds the tool and runs every test, again under the sanitizers,
#             and each fuzzer for a short while
# make check  the developer's loop: the unit and headless suites of one build tree
# make clean  removes every build tree the targets make, and dist/
# make fuzz   runs each fuzzer for FUZZ_SECONDS
# make bench  prints the benchmark table: ours, the floor, the ratio
# make bench-windows  the same for tarvelle.exe against its Win32 floors
#             under Wine: start-up, exit, peak RSS (some minutes)
# make soak   plays random user actions against the model of the windows,
#             over 10^6 of them (SOAK_SEED picks the sequences), then eight
#             processes on one simulated headset at once
# make monkey sends random X input to the real window for MONKEY_MINUTES (30) while
#             other hands plug, unplug, take and release the headset
#             (MONKEY_SEED repeats a run)
# make crash-states  opens and shows the device in every state a power cut
#             may leave while its store is written (make test runs a bounded set)
# make windows builds the 32-bit Windows programs in build-win32/
# make windows-roads  the Windows programs driven with X input under Wine
# make dist   writes the release packages into dist/: the Windows zip, the
#             Windows simulator kit, the Debian package, and their SHA256SUMS;
#             SIGN_PKCS12=FILE (a code-signing key and its certificate, its
#             password in SIGN_PASSWORD) signs the Windows programs
# make dist-test  checks those packages, the Debian one in a brand-new Debian root,
#             and that two signed builds of HEAD in brand-new Debian roots,
#             made differently, give the same bytes and valid signatures
# Each first installs the Debian packages it needs (scripts/install-deps.sh).
BUILD ?= build
WIN32_BUILD ?= build-win32
DIST_BUILD ?= build-dist
DIST_WIN32_BUILD ?= build-dist-win32
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 600
SOAK_SEED ?= $(shell od -An -N4 -tu4 /dev/urandom | tr -d ' ')
# About 50 actions a sequence on average: 24,000 sequences are over 10^6 actions.
SOAK_PARAMS ?= seed=$(SOAK_SEED) max_success=24000 max_size=200
# Each headset store is rewritten durably; in memory that costs nothing.
SOAK_TMPDIR ?= $(if $(wildcard /dev/shm),/dev/shm,/tmp)
MONKEY_MINUTES ?= 30
MONKEY_SEED ?= $(shell od -An -N4 -tu4 /dev/urandom | tr -d ' ')
export JOBS

CONFIGURE = cmake -S . -DCMAKE_BUILD_TYPE=Release

.PHONY: run build test check windows windows-test windows-roads dist dist-test fuzz bench bench-windows soak monkey crash-states clean

run:
	@scripts/install-deps.sh run
	$(CONFIGURE) -B $(BUILD) -DTARVELLE_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)
	@scripts/run.sh $(BUILD)

# The tool with its test suites.
build:
	@scripts/install-deps.sh check
	$(CONFIGURE) -B $(BUILD) -DTARVELLE_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)

test: build
	@scripts/install-deps.sh test
	scripts/ctest.sh $(BUILD)
	$(MAKE) --no-print-directory windows-test
	scripts/sanitize.sh
	scripts/fuzz.sh 30

# The suites that need no X display, with the fresh home of make test.
check: build
	scripts/ctest.sh $(BUILD) -LE x_display

# tarvelle.exe, TESTENGINE.DLL and testengine-sim.exe for 32-bit Windows.
windows:
	@scripts/install-deps.sh windows
	cmake -S . -B $(WIN32_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release
	cmake --build $(WIN32_BUILD) -j $(JOBS)

# Every test of the Windows build; windows-roads only those that drive the
# programs with X input under Wine.
WINE_INPUT_TESTS = ^(win32_sample_end_to_end|wine_e2e_.*)$$

windows-test: windows
	scripts/windows-test.sh $(WIN32_BUILD)

windows-roads: windows
	scripts/windows-test.sh $(WIN32_BUILD) -R '$(WINE_INPUT_TESTS)'

# Release builds of their own, without the test suites. Under the prefix /usr
# the device library's folder is /usr/lib/<multiarch>/tarvelle, private, so
# the package needs no ldconfig call. Every time in the packages is the last
# commit's, unless SOURCE_DATE_EPOCH is set; the programs are linked with
# their installed RPATH, so that none carries the build's.
dist: export SOURCE_DATE_EPOCH ?= $(shell git log -1 --format=%ct 2>/dev/null)
dist:
	@scripts/install-deps.sh dist
	$(CONFIGURE) -B $(DIST_BUILD) -DTARVELLE_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr \
	  -DCMAKE_BUILD_WITH_INSTALL_RPATH=ON
	cmake --build $(DIST_BUILD) -j $(JOBS)
	cmake -S . -B $(DIST_WIN32_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release \
	  -DTARVELLE_TESTS=OFF
	cmake --build $(DIST_WIN32_BUILD) -j $(JOBS)
	scripts/dist.sh dist $(DIST_BUILD) $(DIST_WIN32_BUILD)

dist-test:
	@scripts/install-deps.sh dist-test
	tests/dist/dist_test.sh dist

fuzz:
	scripts/fuzz.sh $(FUZZ_SECONDS)

bench: build
	bench/run.sh $(BUILD)

# The Windows programs and floors, watched by the Linux tree's window_probe.
bench-windows: windows
	@scripts/install-deps.sh test
	$(CONFIGURE) -B $(BUILD) -DTARVELLE_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS) --target window_probe
	bench/win32/run.sh $(WIN32_BUILD) $(BUILD)

soak: build
	TMPDIR=$(SOAK_TMPDIR) RC_PARAMS="$(SOAK_PARAMS)" LC_ALL=C $(BUILD)/bin/ui_model_tests
	$(BUILD)/bin/testengine_race_tests --gtest_filter='Soak/*'

monkey: build
	PYTHONPATH=tests/support/python python3 tests/e2e/monkey.py \
	  --tarvelle $(BUILD)/bin/tarvelle --sim $(BUILD)/bin/testengine-sim --hands $(BUILD)/bin/ui_model_hands \
	  --examples examples --artifacts $(BUILD)/monkey \
	  --seconds $$(( $(MONKEY_MINUTES) * 60 )) --seed $(MONKEY_SEED)

crash-states: build
	$(BUILD)/bin/testengine_crash_state_tests --gtest_filter='Every/*'

# Every tree the targets build, the sanitizers' (scripts/sanitize.sh) and the
# fuzzers' (scripts/fuzz.sh) among them, and the release packages.
clean:
	rm -rf $(BUILD) $(WIN32_BUILD) $(DIST_BUILD) $(DIST_WIN32_BUILD) build-asan build-fuzz dist
