#!/usr/bin/env node
// Writes the package's copyright file: the project's own statement, then every
// runtime dependency of the front end (which kov-desktop compiles in) with the
// licence text that package ships. Usage: write-copyright.mjs WEB_DIR HEAD OUT
import { existsSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';

const [webDir, headFile, outFile] = process.argv.slice(2);
if (!webDir || !headFile || !outFile) {
  console.error('usage: write-copyright.mjs WEB_DIR HEAD OUT');
  process.exit(2);
}

const readJson = (file) => JSON.parse(readFileSync(file, 'utf8'));

// The folder a package named `name` resolves to from `fromDir`, as Node looks it up.
function resolvePackage(name, fromDir) {
  for (let dir = fromDir; dir.startsWith(webDir); dir = path.dirname(dir)) {
    const candidate = path.join(dir, 'node_modules', name);
    if (existsSync(path.join(candidate, 'package.json'))) return candidate;
    if (dir === webDir) break;
  }
  return null;
}

// Every package reachable through `dependencies` from the web project, once each,
// except type declarations.
function runtimePackages() {
  const found = new Map();
  const pending = Object.keys(readJson(path.join(webDir, 'package.json')).dependencies ?? {}).map((name) => [
    name,
    webDir,
  ]);
  while (pending.length > 0) {
    const [name, fromDir] = pending.pop();
    // Type declarations guide the compiler and never reach the page.
    if (name.startsWith('@types/')) continue;
    const dir = resolvePackage(name, fromDir);
    if (dir === null) throw new Error(`runtime dependency ${name} is not installed (run npm ci in web/)`);
    if (found.has(dir)) continue;
    const manifest = readJson(path.join(dir, 'package.json'));
    found.set(dir, manifest);
    for (const dependency of Object.keys(manifest.dependencies ?? {})) pending.push([dependency, dir]);
  }
  return [...found.entries()].sort(([, a], [, b]) => a.name.localeCompare(b.name));
}

function licenceText(dir) {
  const file = readdirSync(dir).find((entry) => /^licen[cs]e(\.md|\.txt)?$/i.test(entry));
  return file ? readFileSync(path.join(dir, file), 'utf8').trim() : null;
}

const sections = runtimePackages().map(([dir, manifest]) => {
  const licence = typeof manifest.license === 'string' ? manifest.license : 'see the package';
  const text = licenceText(dir) ?? `The package ships no licence file; its manifest names ${licence}.`;
  const indented = text
    .split('\n')
    .map((line) => (line.trim() === '' ? '' : `    ${line.trimEnd()}`))
    .join('\n');
  return `${manifest.name} ${manifest.version} (${licence})\n\n${indented}\n`;
});

const head = readFileSync(headFile, 'utf8').trimEnd();
writeFileSync(outFile, `${head}\n\n${sections.join('\n')}`);
