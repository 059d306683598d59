// Writes the licence data of the shipped components ("ThirdPartyNotices.json")
// into the built interface. Run after `vite build` by `npm run build`.
//
// Interface side: every package of package-lock.json that is not a build or
// test tool (dev), read from node_modules for its licence file. Native side:
// the libraries the desktop program and engines link, listed beside this
// script, with the version Debian installed. Each licence's full text is
// kept once under its identifier.
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '../..');
const outDir = resolve(root, process.env.TB_UI_OUT_DIR ?? 'dist');

const readJson = (path) => JSON.parse(readFileSync(path, 'utf8'));

// Licence files of the common-licenses folder for identifiers npm packages rarely carry.
const COMMON_LICENSES = {
  'LGPL-2.1-or-later': 'LGPL-2.1',
  'LGPL-2.1-only': 'LGPL-2.1',
  'Apache-2.0': 'Apache-2.0',
  'MPL-2.0': 'MPL-2.0',
  'GPL-2.0-or-later': 'GPL-2',
  'GPL-3.0-or-later': 'GPL-3',
};

function licenceFile(dir) {
  if (!existsSync(dir)) return null;
  const name = readdirSync(dir).find((f) => /^(licen[cs]e|copying)(\.(md|txt))?$/i.test(f));
  return name ? readFileSync(join(dir, name), 'utf8') : null;
}

function copyrightLine(text, fallback) {
  const line = text?.split(/\r?\n/).find((l) => /^\s*(copyright|\(c\)|©)/i.test(l));
  return (line ?? fallback ?? '').trim();
}

function repositoryOf(pkg) {
  const repo = typeof pkg.repository === 'string' ? pkg.repository : pkg.repository?.url ?? '';
  return repo.replace(/^git\+/, '').replace(/\.git$/, '').replace(/^github:/, 'https://github.com/');
}

function authorOf(pkg) {
  const a = pkg.author;
  return typeof a === 'string' ? a : a?.name ?? '';
}

function debianVersion(name) {
  try {
    return execFileSync('dpkg-query', ['-W', '-f=${Version}', name], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim();
  } catch {
    return '';
  }
}

const licenses = {};
const packages = [];

function keepText(id, text) {
  if (!text || licenses[id]) return;
  licenses[id] = { name: id, text };
}

// Interface packages.
const lock = readJson(join(root, 'package-lock.json'));
const direct = new Set(Object.keys(readJson(join(root, 'package.json')).dependencies ?? {}));
for (const [path, entry] of Object.entries(lock.packages ?? {})) {
  if (!path.startsWith('node_modules/') || entry.dev || entry.devOptional) continue;
  const name = path.slice(path.lastIndexOf('node_modules/') + 'node_modules/'.length);
  // Type declarations never reach the built interface.
  if (name.startsWith('@types/')) continue;
  const dir = join(root, path);
  const pkg = existsSync(join(dir, 'package.json')) ? readJson(join(dir, 'package.json')) : {};
  const license = entry.license ?? pkg.license ?? 'UNKNOWN';
  const text = licenceFile(dir);
  keepText(license, text);
  packages.push({
    name,
    version: entry.version ?? pkg.version ?? '',
    license,
    copyright: copyrightLine(text, authorOf(pkg)),
    repository: repositoryOf(pkg),
    ecosystem: 'npm',
    direct: direct.has(name),
  });
}

// Native libraries.
for (const c of readJson(join(here, 'native-components.json'))) {
  const common = COMMON_LICENSES[c.license];
  if (common && existsSync(`/usr/share/common-licenses/${common}`)) {
    keepText(c.license, readFileSync(`/usr/share/common-licenses/${common}`, 'utf8'));
  }
  const debianCopyright = `/usr/share/doc/${c.debian}/copyright`;
  if (existsSync(debianCopyright)) keepText(c.license, readFileSync(debianCopyright, 'utf8'));
  packages.push({
    name: c.name,
    version: debianVersion(c.debian),
    license: c.license,
    copyright: c.copyright,
    repository: c.repository,
    ecosystem: 'debian',
    direct: true,
  });
}

for (const id of Object.keys(licenses)) {
  if (!packages.some((p) => p.license === id)) delete licenses[id];
}

const notices = { generated: new Date().toISOString(), licenses, packages };
writeFileSync(join(outDir, 'ThirdPartyNotices.json'), `${JSON.stringify(notices, null, 2)}\n`);
console.log(`ThirdPartyNotices.json: ${packages.length} components, ${Object.keys(licenses).length} licences`);
