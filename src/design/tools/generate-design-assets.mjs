// Turns the npm design packages into C++ sources: the icon geometry as SVG path data (every shape written
// as a path) and the brand font files as byte arrays.
// Usage: node generate-design-assets.mjs <node_modules dir> <output dir>
import fs from 'node:fs';
import path from 'node:path';

const [modules, outDir] = process.argv.slice(2);
if (!modules || !outDir) {
  console.error('usage: generate-design-assets.mjs <node_modules> <output dir>');
  process.exit(2);
}

const ICONS = [
  'app-window', 'archive', 'archive-restore', 'arrow-left', 'arrow-right', 'arrow-right-left', 'arrow-up',
  'arrow-up-right', 'audio-lines', 'blocks', 'bookmark', 'bookmark-check', 'bot', 'brain', 'briefcase',
  'calendar',
  'calendar-clock', 'calendar-cog', 'calendar-days', 'calendar-plus', 'camera', 'check', 'chevron-down',
  'chevron-left', 'chevron-right', 'chevrons-up', 'chevrons-up-down', 'circle', 'circle-check', 'circle-dot',
  'clapperboard', 'clock', 'compass', 'copy', 'corner-down-left', 'download', 'ellipsis', 'external-link',
  'file-audio', 'file-text', 'file-up', 'folder', 'gavel', 'globe', 'graduation-cap', 'hash', 'heading',
  'history', 'info', 'key-round', 'languages', 'layers', 'life-buoy', 'lightbulb', 'link-2', 'linkedin',
  'list-checks', 'list-todo', 'lock', 'log-out', 'mail', 'map-pin', 'message-circle', 'message-square',
  'messages-square', 'mic', 'mic-off', 'monitor', 'moon', 'notebook-pen', 'panel-left', 'pause', 'pencil',
  'phone', 'play', 'plus', 'repeat', 'replace', 'rotate-ccw', 'scale', 'scroll-text', 'search', 'settings',
  'share', 'shield-check', 'smartphone', 'sparkles', 'square', 'square-pen', 'sun', 'thumbs-down',
  'thumbs-up', 'trash-2', 'trending-down', 'trending-up', 'triangle-alert', 'undo-2', 'user', 'user-plus',
  'users', 'video', 'x',
];

const FONTS = [
  ['geist-mono-400', '@fontsource/geist-mono/files/geist-mono-latin-400-normal.woff2'],
  ['geist-mono-500', '@fontsource/geist-mono/files/geist-mono-latin-500-normal.woff2'],
  ['geist-mono-600', '@fontsource/geist-mono/files/geist-mono-latin-600-normal.woff2'],
  ['geist-mono-700', '@fontsource/geist-mono/files/geist-mono-latin-700-normal.woff2'],
  ['instrument-serif-400', '@fontsource/instrument-serif/files/instrument-serif-latin-400-normal.woff2'],
];

function fail(message) {
  console.error(`generate-design-assets: ${message}`);
  process.exit(1);
}

function attributes(text) {
  const result = {};
  for (const m of text.matchAll(/([a-zA-Z][a-zA-Z0-9:-]*)\s*=\s*"([^"]*)"/g)) result[m[1]] = m[2];
  return result;
}

function num(attrs, key, fallback = 0) {
  if (attrs[key] === undefined) return fallback;
  const v = Number(attrs[key]);
  if (!Number.isFinite(v)) fail(`bad number ${key}="${attrs[key]}"`);
  return v;
}

const fmt = (v) => String(Math.round(v * 1e6) / 1e6);

function points(list) {
  const n = (list || '').trim().split(/[\s,]+/).filter(Boolean).map(Number);
  if (n.length % 2 !== 0 || n.some((v) => !Number.isFinite(v))) fail(`bad points "${list}"`);
  const pairs = [];
  for (let i = 0; i < n.length; i += 2) pairs.push([n[i], n[i + 1]]);
  return pairs;
}

function ellipseData(cx, cy, rx, ry) {
  // Two half arcs, from the left point round to the right one and back.
  return `M${fmt(cx - rx)} ${fmt(cy)}A${fmt(rx)} ${fmt(ry)} 0 1 0 ${fmt(cx + rx)} ${fmt(cy)}` +
    `A${fmt(rx)} ${fmt(ry)} 0 1 0 ${fmt(cx - rx)} ${fmt(cy)}Z`;
}

function rectData(a) {
  const x = num(a, 'x'), y = num(a, 'y'), w = num(a, 'width'), h = num(a, 'height');
  let rx = a.rx !== undefined ? num(a, 'rx') : undefined;
  let ry = a.ry !== undefined ? num(a, 'ry') : undefined;
  if (rx === undefined) rx = ry ?? 0;
  if (ry === undefined) ry = rx;
  rx = Math.min(rx, w / 2);
  ry = Math.min(ry, h / 2);
  if (rx <= 0 || ry <= 0) return `M${fmt(x)} ${fmt(y)}H${fmt(x + w)}V${fmt(y + h)}H${fmt(x)}Z`;
  const arc = (ex, ey) => `A${fmt(rx)} ${fmt(ry)} 0 0 1 ${fmt(ex)} ${fmt(ey)}`;
  // Straight edges joined by quarter arcs, clockwise from the top edge.
  return `M${fmt(x + rx)} ${fmt(y)}H${fmt(x + w - rx)}${arc(x + w, y + ry)}` +
    `V${fmt(y + h - ry)}${arc(x + w - rx, y + h)}H${fmt(x + rx)}${arc(x, y + h - ry)}` +
    `V${fmt(y + ry)}${arc(x + rx, y)}Z`;
}

function elementData(tag, a) {
  switch (tag) {
  case 'path':
  {
    if (!a.d) fail('path without d');
    const d = a.d.trim();
    // A path of its own starts at the origin; once joined to others, a leading relative move must still
    // count from there.
    return d.startsWith('m') ? `M0 0${d}` : d;
  }
  case 'circle':
    return ellipseData(num(a, 'cx'), num(a, 'cy'), num(a, 'r'), num(a, 'r'));
  case 'ellipse':
    return ellipseData(num(a, 'cx'), num(a, 'cy'), num(a, 'rx'), num(a, 'ry'));
  case 'rect':
    return rectData(a);
  case 'line':
    return `M${fmt(num(a, 'x1'))} ${fmt(num(a, 'y1'))}L${fmt(num(a, 'x2'))} ${fmt(num(a, 'y2'))}`;
  case 'polyline':
  case 'polygon': {
    const p = points(a.points);
    if (p.length === 0) return '';
    const body = p.map(([x, y], i) => `${i ? 'L' : 'M'}${fmt(x)} ${fmt(y)}`).join('');
    return tag === 'polygon' ? `${body}Z` : body;
  }
  default:
    fail(`unsupported element <${tag}>`);
  }
}

function iconData(name) {
  const file = path.join(modules, 'lucide-static', 'icons', `${name}.svg`);
  if (!fs.existsSync(file)) fail(`icon "${name}" is missing from lucide-static`);
  const svg = fs.readFileSync(file, 'utf8').replace(/<!--[\s\S]*?-->/g, '');
  const body = svg.replace(/^[\s\S]*?<svg[^>]*>/, '').replace(/<\/svg>[\s\S]*$/, '');
  const stroke = [];
  const fill = [];
  for (const m of body.matchAll(/<([a-z]+)\b([^>]*?)\/?>/g)) {
    const a = attributes(m[2]);
    const d = elementData(m[1], a);
    if (!d) continue;
    // Every shape is stroked; one drawn solid in the set ("key-round"'s dot) is filled too.
    stroke.push(d);
    if (a.fill && a.fill !== 'none') fill.push(d);
  }
  if (stroke.length === 0) fail(`icon "${name}" has no shapes`);
  return { stroke: stroke.join(''), fill: fill.join('') };
}

const cString = (s) => JSON.stringify(s);

fs.mkdirSync(outDir, { recursive: true });

let icons = '// Generated from lucide-static by generate-design-assets.mjs; do not edit.\n';
icons += '#include "design/LucideData.h"\n\nnamespace nolvar::lucide_data {\n\n';
icons += 'const Source sources[] = {\n';
for (const name of [...ICONS].sort()) {
  const { stroke, fill } = iconData(name);
  icons += `    {${cString(name)}, ${cString(stroke)}, ${cString(fill)}},\n`;
}
icons += '};\n\nconst int sourceCount = int(sizeof(sources) / sizeof(sources[0]));\n\n';
icons += '} // namespace nolvar::lucide_data\n';

let fonts = '// Generated from @fontsource packages by generate-design-assets.mjs; do not edit.\n';
fonts += '#include "design/FontData.h"\n\nnamespace nolvar::font_data {\n\n';
const entries = [];
FONTS.forEach(([key, rel], i) => {
  const file = path.join(modules, rel);
  if (!fs.existsSync(file)) fail(`font file ${rel} is missing`);
  const bytes = fs.readFileSync(file);
  const lines = [];
  for (let o = 0; o < bytes.length; o += 24) {
    lines.push('    ' + Array.from(bytes.subarray(o, o + 24), (b) => `${b}`).join(',') + ',');
  }
  fonts += `static const unsigned char blob${i}[] = {\n${lines.join('\n')}\n};\n\n`;
  entries.push(`    {${cString(key)}, blob${i}, ${bytes.length}},`);
});
fonts += `const Blob blobs[] = {\n${entries.join('\n')}\n};\n\n`;
fonts += 'const int blobCount = int(sizeof(blobs) / sizeof(blobs[0]));\n\n';
fonts += '} // namespace nolvar::font_data\n';

function writeIfChanged(file, text) {
  if (fs.existsSync(file) && fs.readFileSync(file, 'utf8') === text) return;
  fs.writeFileSync(file, text);
}
writeIfChanged(path.join(outDir, 'LucideData.cpp'), icons);
writeIfChanged(path.join(outDir, 'FontData.cpp'), fonts);
