# Shortcuts for the scripts (on a fresh machine without make, run them
# directly: scripts/demo, scripts/test, scripts/package).
.PHONY: demo test package
demo:
	scripts/demo
test:
	scripts/test
package:
	scripts/package
