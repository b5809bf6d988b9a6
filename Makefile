# Thin wrappers over scripts/.
.PHONY: play test build
play:
	scripts/play
test:
	scripts/test
build:
	scripts/build default
