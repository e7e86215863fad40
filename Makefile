# Kov: `make run` builds everything and starts the app; `make test` runs every test layer.
SHELL := /bin/bash
.SHELLFLAGS := -eu -o pipefail -c
.DEFAULT_GOAL := run

ROOT := $(abspath .)
CMAKE_DIR := $(ROOT)/build/cmake
BIN := $(ROOT)/build/bin
RESULTS := $(ROOT)/build/test-results
DATA_DIR ?= $(or $(XDG_DATA_HOME),$(HOME)/.local/share)/kov
LISTEN ?= 127.0.0.1:8790
NODE_BIN := $(ROOT)/web/node_modules/.bin

.PHONY: deps build web native run dev package test test-web test-e2e test-server test-shell test-package bench clean

deps:
	@scripts/install-deps

# The desktop shell compiles web/dist into itself, so the front end is built first.
web: deps
	cd web && $(NODE_BIN)/vite build --logLevel warn

native: deps web
	cmake -S . -B $(CMAKE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
	cmake --build $(CMAKE_DIR)

build: web native

run: build
	@scripts/run-kov "$(LISTEN)" "$(DATA_DIR)"

dev: deps native
	@scripts/run-dev "$(LISTEN)" "$(DATA_DIR)"

# build/package/kov_<version>_amd64.deb from the binaries in build/bin.
package: native
	rm -f $(ROOT)/build/package/*.deb
	cd $(CMAKE_DIR) && cpack -G DEB -B $(ROOT)/build/package > /dev/null
	@ls $(ROOT)/build/package/*.deb

test: deps
	@scripts/run-tests

test-web: deps
	@scripts/test-layer web

test-e2e: build
	@scripts/test-layer e2e

test-server: native
	@scripts/test-layer server

test-shell: build
	@scripts/test-layer shell

test-package: package
	@scripts/test-layer package

bench: build
	@scripts/run-bench

# Fuzzes kov-server's readers of outside input, FUZZ_SECONDS (default 60) per target.
FUZZ_SECONDS ?= 60
fuzz: deps
	@scripts/run-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build web/dist
