// Builds the page script's package (page-script/build.mjs) into OUT and
// checks it: the ES module exports connect, attach and the 29 method names;
// the classic script defines the global NpVistrel with the same; the
// declarations beside them compile.
//   node check-package.mjs ROOT OUT
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import vm from "node:vm";

const [root, out] = process.argv.slice(2).map((p) => path.resolve(p));
execFileSync(process.execPath, [path.join(root, "page-script", "build.mjs"), out], { stdio: "inherit" });
const module = await import(path.join(out, "npvistrel.mjs"));
assert.equal(typeof module.connect, "function");
assert.equal(typeof module.attach, "function");
assert.equal(module.default.connect, module.connect);
assert.equal(module.methods.length, 29);
const context = { window: {}, navigator: {} };
vm.runInNewContext(fs.readFileSync(path.join(out, "npvistrel.js"), "utf8") + "\nthis.found = NpVistrel;", context);
assert.deepEqual([...context.found.methods], [...module.methods]);
const pkg = JSON.parse(fs.readFileSync(path.join(root, "page-script", "package.json"), "utf8"));
for (const file of [pkg.main, pkg.module, pkg.types]) assert.ok(fs.existsSync(path.join(out, path.basename(file))), file);
const config = path.join(out, "tsconfig.json");
fs.writeFileSync(config, JSON.stringify({ compilerOptions: { strict: true, noEmit: true, lib: ["ES2017", "DOM"] },
                                          files: ["npvistrel.d.ts"] }));
execFileSync(process.execPath, [path.join(root, "node_modules", "typescript", "bin", "tsc"), "-p", config], { stdio: "inherit" });
console.log("the package builds, loads both ways and its declarations compile");
