// Validates one glTF file with the Khronos validator.
//   node validate_gltf.mjs <validator module folder> <file.gltf>
// Exit 0 when the report has no errors, 1 when it has, 2 when the validator
// could not run. The report's errors are printed on standard error.
import { readFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { pathToFileURL } from 'node:url';

const [moduleDir, file] = process.argv.slice(2);
if (!moduleDir || !file) {
  console.error('usage: node validate_gltf.mjs <gltf-validator folder> <file.gltf>');
  process.exit(2);
}

let validator;
try {
  validator = await import(pathToFileURL(join(moduleDir, 'module.mjs')).href);
} catch (e) {
  console.error(`cannot load gltf-validator: ${e.message}`);
  process.exit(2);
}

try {
  const bytes = new Uint8Array(await readFile(file));
  const report = await validator.validateBytes(bytes, {
    uri: file,
    maxIssues: 100,
    externalResourceFunction: (uri) =>
      readFile(join(dirname(file), decodeURIComponent(uri))).then((b) => new Uint8Array(b)),
  });
  const errors = report.issues.messages.filter((m) => m.severity === 0);
  for (const m of errors) {
    console.error(`${m.code}: ${m.message} (${m.pointer ?? ''})`);
  }
  console.log(`errors ${report.issues.numErrors}, warnings ${report.issues.numWarnings}`);
  process.exit(report.issues.numErrors === 0 ? 0 : 1);
} catch (e) {
  console.error(`validation failed: ${e.message ?? e}`);
  process.exit(2);
}
