# Set-up in two commands: `make demo` and `make check`.
BUILD   ?= build
PREFIX  ?= /usr/local
JOBS    ?= 2
FUZZ_SECONDS ?= 60
CMAKE_FLAGS ?=

.PHONY: all deps configure cache build demo check bench fuzz stress install clean

all: build

deps:
	@scripts/install-deps

configure: deps cache

# The build folder, configured once; no packages are looked at.
cache:
	@if [ ! -f $(BUILD)/CMakeCache.txt ]; then \
	    cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS); \
	fi

build: configure
	cmake --build $(BUILD) -j$(JOBS)

demo: build
	examples/demo.sh $(BUILD)

check: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

bench: build
	bench/run $(BUILD)

fuzz: build
	fuzz/run $(FUZZ_SECONDS)

stress: build
	tests/stress/stress.py $(BUILD)

# Builds what is out of date and installs; it never installs packages
# (make deps does that).
install: cache
	cmake --build $(BUILD) -j$(JOBS)
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) demo-out
