# The two commands: `make` builds the plug-ins into dist/ and shows what each
# hands the host; `make check` builds everything and runs the test suite.
BUILD := build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build check deps configure clean dist docs workbench

all: build
	@scripts/with-wine.sh wine $(BUILD)/bin/filter-info.exe $(wildcard dist/*.dll)

deps:
	@scripts/install-deps.sh

# The first configure takes CMakePresets.json's (Ninja, Release, the MinGW
# toolchain); CMake keeps it.
configure: deps
	@if [ -f $(BUILD)/CMakeCache.txt ]; then cmake $(BUILD) >/dev/null; else \
	  cmake --preset default -B $(BUILD) >/dev/null; fi

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

check: build
	@scripts/with-wine.sh ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) dist

# `make bench`: the marked-frame filters against the fastest stores of the
# same bytes (the table also as CSV, which `make docs` draws), then the size
# and import budget of every DLL in dist/. A filter over its limit or a DLL
# over budget fails the target; both parts always run.
.PHONY: bench
bench: build
	@FILTER_PLUGIN_DIR="Z:$(CURDIR)/dist" scripts/with-wine.sh sh -c \
	  'wine $(BUILD)/bin/marked-frame-bench.exe --csv "Z:$(CURDIR)/$(BUILD)/marked-frame-bench.csv"; speed=$$?; \
	   echo; wine $(BUILD)/bin/dll-budget.exe "Z:$(CURDIR)/dist"; budget=$$?; \
	   [ $$speed -eq 0 ] && [ $$budget -eq 0 ]'

# The release archive dist/plugins-<version>.zip (also made by `make`).
dist: build
	@cmake --build $(BUILD) --target release
	@ls dist/plugins-*.zip

# The guide's generated tables and its pictures, from the plug-ins in dist/,
# and the archive again with the guide as it now reads.
docs: build
	@scripts/make-docs.sh
	@cmake --build $(BUILD) --target release

# Every plug-in in our test host, to click through: on the user's display
# when there is one, else on a virtual one.
workbench: build
	@if [ -n "$${DISPLAY:-}" ]; then WITH_WINE_INNER=1 scripts/with-wine.sh wine $(BUILD)/bin/workbench.exe; \
	else echo "no DISPLAY: the workbench runs on a virtual screen (Ctrl+C ends it)"; \
	  scripts/with-wine.sh wine $(BUILD)/bin/workbench.exe; fi
