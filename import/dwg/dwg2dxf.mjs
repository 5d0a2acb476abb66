// Converts one DWG file to DXF with LibreDWG (compiled to WebAssembly), for Gravix's drawing
// import.  Usage: node dwg2dxf.mjs <in.dwg> <out.dxf>
// Prints one line "dwg2dxf error-bits <n>" with LibreDWG's error bits (-1 when the conversion
// broke off); exit code 0 when it ran to its end and wrote a DXF, 2 when it wrote none or broke
// off (what it had written by then is not kept), 1 for a usage or start-up failure.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const [input, output] = process.argv.slice(2);
if (!input || !output) {
  console.error('usage: node dwg2dxf.mjs <in.dwg> <out.dxf>');
  process.exit(1);
}

let LibreDwg;
try {
  ({ LibreDwg } = await import('@mlightcad/libredwg-web'));
} catch (e) {
  console.error('dwg2dxf: the package @mlightcad/libredwg-web is not installed');
  process.exit(1);
}

const wasmDir = path.join(here, 'node_modules', '@mlightcad', 'libredwg-web', 'wasm') + path.sep;
const lib = await LibreDwg.create(wasmDir);
const wasm = lib.wasmInstance;
const bytes = fs.readFileSync(input);
wasm.FS.writeFile('in.dwg', new Uint8Array(bytes));
let bits = 0;
try {
  bits = wasm.dwg_write_dxf('in.dwg', 'out.dxf');
} catch (e) {
  console.error('dwg2dxf: ' + (e && e.message ? e.message : String(e)));
  bits = -1;
}
console.log('dwg2dxf error-bits ' + bits);
// A conversion that threw may have left part of a DXF behind: never hand that on as the drawing.
if (bits >= 0 && wasm.FS.analyzePath('out.dxf', false).exists) {
  const dxf = wasm.FS.readFile('out.dxf');
  if (dxf.length > 0) {
    fs.writeFileSync(output, dxf);
    process.exit(0);
  }
}
process.exit(2);
