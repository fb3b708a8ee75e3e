# make run   builds the tool and opens its window (a demo walk without a display)
# make test  builds the tool and runs every test, again under the sanitizers,
#            and each fuzzer for a short while
# make fuzz  runs each fuzzer for FUZZ_SECONDS
# make bench prints the benchmark table: ours, the floor, the ratio
BUILD ?= build
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 600
export JOBS

.PHONY: deps build run test fuzz bench clean

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run.sh $(BUILD)

# A test that fails twice fails; the X-driven ones can lose an input once on a loaded machine.
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --repeat until-pass:2
	scripts/sanitize.sh
	scripts/fuzz.sh 30

fuzz:
	scripts/fuzz.sh $(FUZZ_SECONDS)

bench: build
	bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD)
