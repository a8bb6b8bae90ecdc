// Type-checks page code against types/npvistrel.d.ts with the TypeScript
// compiler that scripts/setup installed (npm ci) into node_modules/ at the
// repository's root, the one that `npx tsc` would run there.
//
//   node check-types.mjs compiles ROOT TSCONFIG
//     passes when `tsc --noEmit -p TSCONFIG` reports no error.
//   node check-types.mjs rejects ROOT TSCONFIG MISUSE_FILE
//     MISUSE_FILE (one of TSCONFIG's files) holds lines that must not
//     compile, each after a line "// @ts-expect-error TSnnnn reason". Passes
//     when TSCONFIG compiles as it is (every directive meets an error) and a
//     copy without the directives fails with each line's own code, on those
//     lines only.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

const [mode, rootArgument, tsconfigArgument, misuseArgument] = process.argv.slice(2);
if (!["compiles", "rejects"].includes(mode) || !rootArgument || !tsconfigArgument ||
    (mode === "rejects" && !misuseArgument)) {
  console.error("usage: check-types.mjs compiles ROOT TSCONFIG | rejects ROOT TSCONFIG MISUSE_FILE");
  process.exit(2);
}
const root = path.resolve(rootArgument);
const tsconfig = path.resolve(tsconfigArgument);
const tsc = path.join(root, "node_modules", "typescript", "bin", "tsc");
if (!fs.existsSync(tsc)) {
  console.error(`check-types: no TypeScript compiler at ${tsc}; ` +
                "scripts/setup installs the pinned one (npm ci at the repository's root)");
  process.exit(1);
}
const version = JSON.parse(fs.readFileSync(path.join(root, "node_modules", "typescript", "package.json"), "utf8")).version;
console.log(`TypeScript ${version}: ${path.relative(root, tsconfig)}`);

function compile(config) {
  const run = spawnSync(process.execPath, [tsc, "--noEmit", "--pretty", "false", "-p", config],
                        { cwd: root, encoding: "utf8" });
  if (run.error) throw run.error;
  return { status: run.status, output: `${run.stdout}${run.stderr}` };
}

const asIs = compile(tsconfig);
process.stdout.write(asIs.output);
if (mode === "compiles" || asIs.status !== 0) process.exit(asIs.status === 0 ? 0 : 1);

// rejects: the expected error of each misuse line, by its line number.
const misuse = path.resolve(misuseArgument);
const lines = fs.readFileSync(misuse, "utf8").split("\n");
const expected = new Map();
const stripped = lines.map((line, i) => {
  if (!/^\s*\/\/\s*@ts-expect-error/.test(line)) return line;
  const code = /@ts-expect-error\s+(TS\d+)\b/.exec(line);
  if (!code) {
    console.error(`${misuseArgument}:${i + 1}: a directive without its expected code (TSnnnn)`);
    process.exit(1);
  }
  expected.set(i + 2, code[1]);
  return "";
});
if (expected.size === 0) {
  console.error(`${misuseArgument}: no misuse lines`);
  process.exit(1);
}

const folder = fs.mkdtempSync(path.join(os.tmpdir(), "npvistrel-types-"));
try {
  const copy = path.join(folder, path.basename(misuse));
  fs.writeFileSync(copy, stripped.join("\n"));
  const files = JSON.parse(fs.readFileSync(tsconfig, "utf8")).files
    .map((file) => path.resolve(path.dirname(tsconfig), file))
    .map((file) => (file === misuse ? copy : file));
  const config = path.join(folder, "tsconfig.json");
  fs.writeFileSync(config, JSON.stringify({ extends: tsconfig, files }));

  const bare = compile(config);
  const found = new Map();
  const problems = [];
  for (const line of bare.output.split("\n")) {
    const error = /^(.+?)\((\d+),\d+\): error (TS\d+):/.exec(line);
    if (!error) continue;
    const at = Number(error[2]);
    if (path.resolve(root, error[1]) !== copy || !expected.has(at)) {
      problems.push(`unexpected: ${line}`);
      continue;
    }
    if (!found.has(at)) found.set(at, new Set());
    found.get(at).add(error[3]);
  }
  for (const [at, code] of expected) {
    if (!found.get(at)?.has(code))
      problems.push(`${misuseArgument}:${at}: expected ${code}, got ${[...(found.get(at) ?? [])].join(", ") || "no error"}`);
  }
  if (bare.status === 0) problems.push("tsc accepted the misuses");
  if (problems.length > 0) {
    process.stdout.write(bare.output);
    console.error(problems.join("\n"));
    process.exit(1);
  }
  console.log(`${expected.size} misuses rejected, each with its own error`);
} finally {
  fs.rmSync(folder, { recursive: true, force: true });
}
