// The page of quirel --preview --html, opened in the system's Chromium and
// measured from outside (the page itself has no script): a newspaper of three
// articles, one of them written in UTF-8 with accents and box characters,
// one holding markup. A screenshot is taken and its pixels are read here.
//
// Usage: node page_test.mjs QUIREL_BINARY OUT_DIR
// Prints one line for each check and ends with "N passed, M failed".
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

import { chromium } from 'playwright-core';

const [binaryArgument, outDir] = process.argv.slice(2);
if (!binaryArgument || !outDir) {
  console.error('usage: node page_test.mjs QUIREL_BINARY OUT_DIR');
  process.exit(2);
}
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const binary = path.resolve(binaryArgument);

let passed = 0, failed = 0;
function check(name, ok, detail = '') {
  if (ok) ++passed; else ++failed;
  console.log(`${ok ? 'ok' : 'FAILED'}: ${name}${ok || !detail ? '' : `\n    ${detail}`}`);
}

// The VGA text-mode colours, by ANSI number, as the page must show them.
const vga = ['rgb(0, 0, 0)', 'rgb(170, 0, 0)', 'rgb(0, 170, 0)', 'rgb(170, 85, 0)',
             'rgb(0, 0, 170)', 'rgb(170, 0, 170)', 'rgb(0, 170, 170)', 'rgb(170, 170, 170)'];

// A PNG as 8-bit RGB(A) rows: enough for the screenshots Chromium makes.
function decodePng(png) {
  let at = 8, width = 0, height = 0, channels = 0;
  const data = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at), type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0 || (body[9] !== 2 && body[9] !== 6))
        throw new Error('screenshot is not an 8-bit RGB(A) PNG');
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels, pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? pixels[y * stride + x - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      pixels[y * stride + x] = v & 0xff;
    }
  }
  return { width, height, pixel: (x, y) => [...pixels.subarray(y * stride + x * channels, y * stride + x * channels + 3)] };
}

// The board: the bundled configuration (box brown on blue, body magenta on
// green) and three articles, the newest on top.
const board = fs.mkdtempSync(path.join(os.tmpdir(), 'quirel-page-'));
fs.copyFileSync(path.join(root, 'examples/QUIREL.CFG'), path.join(board, 'QUIREL.CFG'));
fs.writeFileSync(path.join(board, 'markup.txt'), 'Markup stays text\r\n<script>alert(1)</script> and &amp;\r\n');
for (const article of ['markup.txt', path.join(root, 'examples/article-utf8.txt'), path.join(root, 'examples/article.txt')])
  execFileSync(binary, [article], { cwd: board, stdio: ['ignore', 'ignore', 'inherit'] });
const config = fs.readFileSync(path.join(board, 'QUIREL.CFG'), 'latin1').split(/\r?\n/);
const bodyBackground = vga[Number(config[10])], bodyForeground = vga[Number(config[11])];
const page = execFileSync(binary, ['--preview', '--html', '--title', 'Board news'], { cwd: board });
fs.mkdirSync(outDir, { recursive: true });
const pagePath = path.join(outDir, 'page.html');
fs.writeFileSync(pagePath, page);

// Valid markup: tidy finds neither an error nor a warning.
const tidy = spawnSync('tidy', ['-q', '-e', '-utf8', pagePath], { encoding: 'utf8' });
check('tidy finds the markup valid', tidy.status === 0, tidy.error ? String(tidy.error) : tidy.stderr.trim());

const executablePath = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
const browser = await chromium.launch({
  executablePath,
  headless: true,
  // Chromium's sandbox cannot start as root.
  chromiumSandbox: process.getuid() !== 0,
  args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync'],
});
try {
  const context = await browser.newContext({ viewport: { width: 820, height: 600 }, deviceScaleFactor: 1 });
  const tab = await context.newPage();
  const dialogs = [];
  tab.on('dialog', (dialog) => { dialogs.push(dialog.message()); dialog.dismiss(); });
  const requests = [];
  tab.on('request', (request) => requests.push(request.url()));
  await tab.goto('file://' + path.resolve(pagePath));
  const shotPath = path.join(outDir, 'page.png');
  const shot = decodePng(await tab.screenshot({ path: shotPath, fullPage: true }));
  console.log(`screenshot: ${shotPath} (${shot.width} x ${shot.height})`);

  const seen = await tab.evaluate(() => {
    const pre = document.querySelector('pre');
    // Every character of the <pre> with the text node and offset it is at.
    const where = [];
    const walker = document.createTreeWalker(pre, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode())
      for (let i = 0; i < node.data.length; ++i) where.push([node, i]);
    const text = pre.textContent;
    const rectOf = (from, to) => {
      const range = document.createRange();
      range.setStart(...where[from]);
      range.setEnd(where[to - 1][0], where[to - 1][1] + 1);
      return [...range.getClientRects()].map((r) => ({ left: r.left, right: r.right, top: r.top, bottom: r.bottom }));
    };
    const lines = [];
    let start = 0;
    for (const line of text.split('\n')) {
      lines.push({ text: line, rects: line.length ? rectOf(start, start + line.length) : [] });
      start += line.length + 1;
    }
    if (lines.length && lines[lines.length - 1].text === '') lines.pop();
    const box = [];
    start = 0;
    for (let i = 0; i + 2 < lines.length; ++i) {
      const at = (n, glyph) => lines.slice(0, n).reduce((sum, l) => sum + l.text.length + 1, 0) + lines[n].text.indexOf(glyph);
      if (lines[i].text.includes('╔') && lines[i + 1].text.includes('╠') && lines[i + 2].text.includes('╝'))
        box.push(['╗', '╠', '╝'].map((glyph, k) => rectOf(at(i + k, glyph), at(i + k, glyph) + 1)[0]));
    }
    const body = [...pre.querySelectorAll('span')].find((s) => s.textContent.startsWith('The monthly meeting'));
    const r = pre.getBoundingClientRect();
    return {
      lines, box,
      pre: { top: r.top + pre.clientTop, height: pre.clientHeight, width: r.width, em: parseFloat(getComputedStyle(pre).fontSize) },
      ch: rectOf(0, 1)[0].right - rectOf(0, 1)[0].left,
      body: body ? { color: getComputedStyle(body).color, background: getComputedStyle(body).backgroundColor } : null,
      scripts: document.querySelectorAll('script').length,
      title: document.title,
      markup: lines.find((l) => l.text.includes('alert'))?.text,
    };
  });

  check('the page has its title', seen.title === 'Board news', seen.title);
  check('the page has no script element and opened no dialog', seen.scripts === 0 && dialogs.length === 0,
        `scripts ${seen.scripts}, dialogs ${dialogs}`);
  check('the page loads no other file', requests.length === 1, requests.join(' '));
  check('the article\'s markup shows as its text', seen.markup === '<script>alert(1)</script> and &amp;', seen.markup);
  check('the body text has the configured colours', seen.body && seen.body.color === bodyForeground &&
        seen.body.background === bodyBackground, `${JSON.stringify(seen.body)}, want ${bodyForeground} on ${bodyBackground}`);
  check('80 columns wide', Math.abs(seen.pre.width - 80 * seen.ch) < 1, `${seen.pre.width} px for ${seen.ch} px a column`);

  // One line high: every line's text lies in its own slot of the <pre>, and
  // the slots are the <pre>'s height shared out evenly.
  const lineHeight = seen.pre.height / seen.lines.length;
  const tall = seen.lines.flatMap((line, i) => line.rects
    .filter((r) => r.top < seen.pre.top + i * lineHeight - 0.5 || r.bottom > seen.pre.top + (i + 1) * lineHeight + 0.5)
    .map(() => `line ${i + 1} "${line.text}"`));
  check(`each of the ${seen.lines.length} lines is one line high (${lineHeight.toFixed(2)} px)`,
        tall.length === 0 && lineHeight > seen.pre.em && lineHeight < 1.5 * seen.pre.em, [...new Set(tall)].join('; '));

  // The box glyphs in the screenshot: the pixels of a glyph's cell that are
  // more the box's colour (brown, red AA) than its background (blue, red 00),
  // of the pixels wholly inside the cell.
  const brown = (x, y) => shot.pixel(x, y)[0] >= 0x55;
  const strokes = (rect, fraction) => {
    const y = Math.floor(rect.top + fraction * (rect.bottom - rect.top));
    const columns = [];
    for (let x = Math.ceil(rect.left); x + 1 <= rect.right; ++x) if (brown(x, y)) columns.push(x);
    return columns;
  };
  // Spans on a line are laid out in units of 1/64 px, so a glyph after more
  // of them may stand a unit or two off: far below a pixel.
  const same = (a, b) => Math.abs(a - b) < 0.1;
  check('three boxes found', seen.box.length === 3, `${seen.box.length} boxes`);
  seen.box.forEach(([top, middle, bottom], n) => {
    check(`box ${n + 1}: ╗ ╠ ╝ laid out in one column`,
          same(top.left, middle.left) && same(middle.left, bottom.left) && same(top.right, middle.right) && same(middle.right, bottom.right),
          JSON.stringify([top, middle, bottom]));
    // The two vertical strokes: below ╗'s rules, above and below ╠'s, above ╝'s.
    const rows = [strokes(top, 0.9), strokes(middle, 0.1), strokes(middle, 0.9), strokes(bottom, 0.1)].map((c) => c.join(','));
    check(`box ${n + 1}: the right-hand edges ╗ ╠ ╝ stand in the same pixel columns`,
          rows[0] !== '' && rows.every((r) => r === rows[0]), rows.join(' | '));
    // No gap between the lines: the inner stroke runs unbroken from ╗ down
    // through ╠ to ╝.
    const x = Number(rows[0].split(',')[0]);
    const gaps = [];
    for (let y = Math.ceil(top.top + 0.8 * (top.bottom - top.top)); y <= Math.floor(bottom.top + 0.2 * (bottom.bottom - bottom.top)); ++y)
      if (!brown(x, y)) gaps.push(y);
    check(`box ${n + 1}: its stroke runs through the three lines without a gap`, gaps.length === 0, `x ${x}, gaps at y ${gaps.join(',')}`);
  });

  // Each article's address: the feed links to an anchor on its box, and the
  // page opened at that anchor shows the box at the top of a window a few
  // lines high (or is scrolled as far as it goes, for the last ones).
  const site = 'https://bbs.example/news.html';
  const feed = execFileSync(binary, ['--preview', '--atom', '--site', site], { cwd: board, encoding: 'utf8' });
  const anchors = [...feed.matchAll(/href="https:\/\/bbs\.example\/news\.html#([^"]+)"/g)].map((m) => m[1]);
  check('the feed links each of the three articles to an anchor', anchors.length === 3 && new Set(anchors).size === 3,
        anchors.join(' '));
  const pagePath2 = path.join(outDir, 'page-of-run.html');
  execFileSync(binary, ['--page', pagePath2, '--title', 'Board news'], { cwd: board, stdio: ['ignore', 'ignore', 'inherit'] });
  check('a run\'s --page writes the page of --preview --html', fs.readFileSync(pagePath2).equals(page));
  const small = await browser.newContext({ viewport: { width: 820, height: 120 }, deviceScaleFactor: 1 });
  const window = await small.newPage();
  for (const anchor of anchors) {
    await window.goto('file://' + path.resolve(pagePath2) + '#' + anchor);
    const at = await window.evaluate((id) => {
      const box = document.getElementById(id);
      if (!box) return null;
      const ids = [...document.querySelectorAll('[id]')].map((e) => e.id);
      return { text: box.textContent, top: box.getBoundingClientRect().top, scrolled: window.scrollY,
               most: document.documentElement.scrollHeight - window.innerHeight, unique: new Set(ids).size === ids.length };
    }, anchor);
    check(`#${anchor} is the top line of a box`, at && at.text.startsWith('      ╔') && at.text.includes('Date: '),
          JSON.stringify(at));
    check(`#${anchor} opens the page at its box`, at && at.scrolled > 0 && (Math.abs(at.top) < 1 || at.scrolled >= at.most - 1),
          JSON.stringify(at));
    check(`#${anchor}: every id of the page is its own`, at && at.unique);
  }
} finally {
  await browser.close();
  fs.rmSync(board, { recursive: true, force: true });
}
console.log(`browser: ${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
