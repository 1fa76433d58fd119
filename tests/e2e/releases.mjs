// Releases of the desktop host for the update tests, made the way a real one
// is: a source tree at the wanted version, scripts/release with a minisign key
// pair made here. The tree is a copy of this one under build/e2e-releases/<version>
// (kept between runs, so that a later run rebuilds only what changed), built
// with the `dev` preset: its program trusts the local service and can be driven
// by WebDriver, as the build under test.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, symlinkSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');

// A minisign key pair without a password, in `folder`.
export function makeKeys(folder) {
  mkdirSync(folder, { recursive: true });
  const keys = { secret: join(folder, 'update.key'), public: join(folder, 'update.pub') };
  execFileSync('minisign', ['-G', '-W', '-f', '-p', keys.public, '-s', keys.secret], { stdio: 'ignore' });
  return keys;
}

export function projectVersion() {
  const cmake = readFileSync(join(root, 'CMakeLists.txt'), 'utf8');
  return /^project\(Sevaro VERSION ([0-9.]+)/m.exec(cmake)[1];
}

// The next patch version after `version`.
export function nextPatch(version) {
  const [major, minor, patch] = version.split('.').map(Number);
  return `${major}.${minor}.${patch + 1}`;
}

// The files of this tree (tracked, and new ones not ignored) copied into
// `dest` with their times, so that unchanged files do not rebuild.
function copyTree(dest) {
  mkdirSync(dest, { recursive: true });
  const files = execFileSync('git', ['ls-files', '-z', '-c', '-o', '--exclude-standard'], { cwd: root });
  execFileSync('bash', ['-c', 'tar --null -T - -cf - | tar -xpf - -C "$0"', dest], { cwd: root, input: files });
  for (const shared of ['node_modules', '.local']) {
    if (!existsSync(join(dest, shared))) symlinkSync(join(root, shared), join(dest, shared));
  }
}

// Writes `version` where the project keeps it: CMakeLists.txt, package.json and its lock file.
function setVersion(tree, version) {
  const cmake = join(tree, 'CMakeLists.txt');
  writeFileSync(cmake, readFileSync(cmake, 'utf8').replace(/^(project\(Sevaro VERSION )[0-9.]+/m, `$1${version}`));
  for (const name of ['package.json', 'package-lock.json']) {
    const file = join(tree, name);
    const json = JSON.parse(readFileSync(file, 'utf8'));
    json.version = version;
    if (json.packages?.['']) json.packages[''].version = version;
    writeFileSync(file, `${JSON.stringify(json, null, 2)}\n`);
  }
}

// Builds and publishes `version` into `out` with scripts/release; returns the
// package's path and the manifest.
export function release({ version, keys, out, baseUrl, notes }) {
  const tree = join(root, 'build', 'e2e-releases', version);
  copyTree(tree);
  setVersion(tree, version);
  execFileSync(join(tree, 'scripts', 'release'), [
    '--key', keys.secret, '--public-key', keys.public, '--base-url', baseUrl, '--out', out,
    ...(notes ? ['--notes', notes] : []), '--preset', 'dev', '--service-host', process.env.SEVARO_SERVICE_HOST,
  ], { cwd: tree, stdio: ['ignore', 'ignore', 'inherit'] });
  const manifest = JSON.parse(readFileSync(join(out, 'latest.json'), 'utf8'));
  const arch = execFileSync('uname', ['-m'], { encoding: 'utf8' }).trim();
  return { manifest, file: join(out, `sevaro-${version}-linux-${arch}`) };
}
