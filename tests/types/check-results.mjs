// What each device method gives the page, as the one table lists it
// (scripting/MethodResults.cpp, held to the plug-in by its C++ tests),
// against the page declarations (types/npvistrel.d.ts, read with the
// TypeScript compiler's parser) and the method table of the page reference
// in both languages (docs/page-api.md, docs/zh-CN/page-api.md): for every
// method its arguments (digits or path), its codes, whether the camera SDK's
// numbers pass through, a text or no value, and what a wrong argument count
// gives.
//   node check-results.mjs ROOT
import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";

const root = path.resolve(process.argv[2] ?? ".");
const ts = createRequire(import.meta.url)(path.join(root, "node_modules", "typescript"));
const problems = [];

// ---- the table ----------------------------------------------------------------

function readTable() {
  const file = path.join(root, "scripting", "MethodResults.cpp");
  const text = fs.readFileSync(file, "utf8");
  // The file's short names: constexpr PageValue kCode = PageValue::kCode;
  const aliases = new Map();
  for (const [, name, value] of text.matchAll(/constexpr\s+\w+\s+(k\w+)\s*=\s*\w+::(k\w+);/g)) aliases.set(name, value);
  const plain = (word) => (word.includes("::") ? word.split("::")[1] : aliases.get(word) ?? word);
  const rows = [];
  const row = /\{"(\w+)",\s*"([DP]*)",\s*([\w:]+),\s*"([-\d ]*)",\s*([\w:]+),\s*([\w:]+)\}/g;
  for (const [, method, args, value, codes, sdk, wrongCount] of text.matchAll(row)) {
    rows.push({
      method, args,
      value: { kCode: "code", kText: "text", kUndefined: "undefined" }[plain(value)],
      codes: new Set(codes.split(/\s+/).filter(Boolean).map(Number)),
      sdk: { kNone: null, kErrorCode: "code", kValue: "value" }[plain(sdk)],
      wrongCount: { kMinusFour: "-4", kMinusFourUnlogged: "-4 unlogged", kLoggedAndRun: "run" }[plain(wrongCount)],
    });
  }
  for (const r of rows)
    for (const key of ["value", "sdk", "wrongCount"])
      if (r[key] === undefined) problems.push(`${path.relative(root, file)}: ${r.method}: cannot read its ${key}`);
  if (rows.length !== 28) problems.push(`${path.relative(root, file)}: ${rows.length} rows read, not 28`);
  return rows;
}

const sorted = (set) => [...set].sort((a, b) => a - b).join(" ");
function compare(where, what, expected, found) {
  if (expected !== found) problems.push(`${where}: ${what}: the table says ${expected || "none"}, here ${found || "none"}`);
}

// ---- the declarations -----------------------------------------------------------

// What a declared result type holds: its numbers, the SDK's numbers (the
// aliases SdkCode and SdkNumber), a text, no value.
function resultOf(node, aliases, found = { codes: new Set(), sdk: null, text: false, undefined: false, other: [] }) {
  if (ts.isUnionTypeNode(node)) {
    for (const member of node.types) resultOf(member, aliases, found);
  } else if (ts.isLiteralTypeNode(node) && ts.isNumericLiteral(node.literal)) {
    found.codes.add(Number(node.literal.text));
  } else if (ts.isLiteralTypeNode(node) && ts.isPrefixUnaryExpression(node.literal) &&
             node.literal.operator === ts.SyntaxKind.MinusToken) {
    found.codes.add(-Number(node.literal.operand.text));
  } else if (node.kind === ts.SyntaxKind.StringKeyword) {
    found.text = true;
  } else if (node.kind === ts.SyntaxKind.UndefinedKeyword) {
    found.undefined = true;
  } else if (ts.isTypeReferenceNode(node)) {
    const name = node.typeName.getText();
    if (name === "SdkCode" || name === "SdkNumber") found.sdk = name === "SdkCode" ? "code" : "value";
    else if (name === "JsonText") found.text = true;
    else if (aliases.has(name)) resultOf(aliases.get(name), aliases, found);
    else found.other.push(name);
  } else {
    found.other.push(node.getText());
  }
  return found;
}

function checkDeclarations(rows) {
  const file = path.join(root, "types", "npvistrel.d.ts");
  const where = path.relative(root, file);
  const source = ts.createSourceFile(file, fs.readFileSync(file, "utf8"), ts.ScriptTarget.Latest, true);
  const namespace = source.statements.find((s) => ts.isModuleDeclaration(s) && s.name.text === "NpVistrel");
  const statements = namespace?.body?.statements ?? [];
  const aliases = new Map(statements.filter(ts.isTypeAliasDeclaration).map((a) => [a.name.text, a.type]));
  for (const name of ["SdkCode", "SdkNumber"]) {
    // Any number, with the literals of a union kept apart: number & {}.
    const alias = aliases.get(name)?.getText().replace(/\s+/g, "");
    if (alias !== "number&{}") problems.push(`${where}: ${name} is ${alias ?? "not declared"}, not number & {}`);
  }
  const plugin = statements.find((s) => ts.isInterfaceDeclaration(s) && s.name.text === "Plugin");
  if (!plugin) {
    problems.push(`${where}: no interface NpVistrel.Plugin`);
    return;
  }
  const methods = new Map(plugin.members.filter(ts.isMethodSignature).map((m) => [m.name.getText(), m]));
  for (const r of rows) {
    const method = methods.get(r.method);
    methods.delete(r.method);
    if (!method) {
      problems.push(`${where}: ${r.method} is not declared`);
      continue;
    }
    const at = `${where}: ${r.method}`;
    const letters = method.parameters.map((p) => ({ DigitText: "D", PathText: "P" })[p.type?.getText()] ?? "?").join("");
    compare(at, "arguments", r.args, letters);
    const found = resultOf(method.type, aliases);
    if (found.other.length > 0) problems.push(`${at}: a result of no known kind: ${found.other.join(", ")}`);
    const kind = found.text ? "text" : found.undefined ? "undefined" : "code";
    compare(at, "value", r.value, kind);
    compare(at, "codes", sorted(r.codes), sorted(found.codes));
    compare(at, "the SDK's numbers", r.sdk ?? "", found.sdk ?? "");
  }
  methods.delete("foo");
  for (const name of methods.keys()) problems.push(`${where}: ${name} is declared but has no row in the table`);
}

// ---- the reference ----------------------------------------------------------------

const CODE = /(?<![A-Za-z0-9_.\-*/#])-?\d+(?![A-Za-z0-9_.*/])/g;
const LANGUAGES = [
  { page: "docs/page-api.md", method: "method", unlogged: "nothing logged" },
  { page: "docs/zh-CN/page-api.md", method: "方法", unlogged: "不写日志" },
];

// The method table: the first whose header begins with "method" and has
// four columns (method, arguments, result, wrong argument count).
function methodTable(text, heading) {
  let rows = null;
  for (const line of text.split("\n")) {
    if (!line.startsWith("|")) {
      if (rows && rows.length > 0) return rows;
      rows = null;
      continue;
    }
    const cells = line.trim().replace(/^\||\|$/g, "").split("|").map((c) => c.trim());
    if (cells.every((c) => /^:?-+:?$/.test(c))) continue;
    if (rows === null) rows = cells[0].toLowerCase() === heading && cells.length === 4 ? [] : undefined;
    else if (rows !== undefined) rows.push(cells);
  }
  return rows && rows.length > 0 ? rows : null;
}

function checkReference(rows, { page, method, unlogged }) {
  const table = methodTable(fs.readFileSync(path.join(root, page), "utf8"), method);
  if (!table) {
    problems.push(`${page}: no method table (method | arguments | result | wrong argument count)`);
    return;
  }
  const byName = new Map(table.map((cells) => [cells[0].replace(/[`*]/g, ""), cells]));
  for (const r of rows) {
    const cells = byName.get(r.method);
    byName.delete(r.method);
    const at = `${page}: ${r.method}`;
    if (!cells) {
      problems.push(`${at}: not in the method table`);
      continue;
    }
    const [, args, result, wrong] = cells;
    compare(at, "arguments", r.args, [...args.matchAll(/\*([DP])\*/g)].map((m) => m[1]).join(""));
    compare(at, "codes", sorted(r.codes), sorted(new Set([...result.matchAll(CODE)].map((m) => Number(m[0])))));
    compare(at, "the SDK's numbers (the word SDK)", r.sdk ? "yes" : "", /SDK/.test(result) ? "yes" : "");
    if (r.value === "text" && !result.includes('`""`')) problems.push(`${at}: a text method whose result does not name \`""\``);
    if (r.value === "undefined" && !result.includes("undefined")) problems.push(`${at}: no value, but the result does not say undefined`);
    const wrongCodes = sorted(new Set([...wrong.matchAll(CODE)].map((m) => Number(m[0]))));
    compare(at, "codes of a wrong argument count", r.wrongCount === "run" ? "" : "-4", wrongCodes);
    compare(at, "a wrong argument count logged", r.wrongCount === "-4 unlogged" ? "not logged" : "logged",
            wrong.includes(unlogged) ? "not logged" : "logged");
    if (r.wrongCount === "run" && !wrong.includes("undefined")) problems.push(`${at}: a wrong count runs the method, undefined`);
  }
  for (const name of byName.keys()) problems.push(`${page}: ${name} is in the method table but has no row in the table`);
}

const rows = readTable();
checkDeclarations(rows);
for (const language of LANGUAGES) checkReference(rows, language);
for (const text of problems) console.log("FAIL: " + text);
if (problems.length > 0) process.exit(1);
console.log(`${rows.length} methods: the declarations and the reference in both languages agree with the table`);
