// Builds the package's two forms into dist/: npvistrel.js, the classic
// script (a global NpVistrel), and npvistrel.mjs, the same code as an ES
// module whose exports are NpVistrel's members.
//   node page-script/build.mjs [OUT_DIR]
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const out = path.resolve(process.argv[2] ?? path.join(here, "dist"));
const source = fs.readFileSync(path.join(here, "npvistrel.js"), "utf8");
fs.mkdirSync(out, { recursive: true });
fs.writeFileSync(path.join(out, "npvistrel.js"), source);
const names = ["connect", "attach", "attachAll", "methods", "events", "defaultPort", "version"];
fs.writeFileSync(path.join(out, "npvistrel.mjs"),
  source + "\nexport default NpVistrel;\n" +
  names.map((n) => `export const ${n} = NpVistrel.${n};`).join("\n") + "\n");
// The declarations: the script's, which refer to the plug-in's beside them.
const types = path.join(here, "..", "types");
fs.copyFileSync(path.join(types, "npvistrel.d.ts"), path.join(out, "npvistrel-plugin.d.ts"));
fs.writeFileSync(path.join(out, "npvistrel.d.ts"),
  fs.readFileSync(path.join(types, "npvistrel-bridge.d.ts"), "utf8")
    .replace('/// <reference path="npvistrel.d.ts" />', '/// <reference path="npvistrel-plugin.d.ts" />'));
console.log(`npvistrel.js, npvistrel.mjs and npvistrel.d.ts in ${out}`);
