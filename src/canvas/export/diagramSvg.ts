// The diagram as a standalone SVG drawing, laid out from the model itself
// (not from the page), so the file looks the same whatever the window's
// size, zoom or theme palette. Label widths are estimated from the character
// count: the file must not depend on fonts measured in this page.
import type { ConditionalNode, GroupNode, LookaroundNode, Quantifier, RegexNode } from '../../model/types';
import { plainLiteral } from '../nodeInfo';

export interface SvgLayoutBox {
  w: number;
  h: number;
  cy: number;
}

type ColourKey =
  | 'literal' | 'escape' | 'dot' | 'word' | 'wordNeg' | 'digit' | 'digitNeg' | 'space' | 'spaceNeg' | 'class'
  | 'anchorStart' | 'anchorEnd' | 'anchorBoundary' | 'anchorBoundaryNeg' | 'group' | 'choice' | 'lookaround'
  | 'backref' | 'quantifier';

// The drawing's own palette: one set for both themes, so an exported file
// reads the same on any background.
const COLOURS: Record<ColourKey, [string, string]> = {
  literal: ['#f8f8f8', '#333333'],
  escape: ['#edf7fd', '#63bbf3'],
  dot: ['#f2effa', '#9b7ed8'],
  word: ['#faefe8', '#da7e42'],
  wordNeg: ['#f8f8f8', '#da7e42'],
  digit: ['#fce8f1', '#cc5555'],
  digitNeg: ['#f8f8f8', '#cc5555'],
  space: ['#fdf9ef', '#e9c254'],
  spaceNeg: ['#f8f8f8', '#e9c254'],
  class: ['#f2faf0', '#76d66d'],
  anchorStart: ['#f3f3f3', '#999999'],
  anchorEnd: ['#ffffff', '#999999'],
  anchorBoundary: ['#ececec', '#6b6b6b'],
  anchorBoundaryNeg: ['#ffffff', '#6b6b6b'],
  group: ['#f5f8fc', '#77a2cb'],
  choice: ['#faf0fa', '#c6919e'],
  lookaround: ['#eff9f7', '#7ecec0'],
  backref: ['#f5f8fc', '#77a2cb'],
  quantifier: ['#faf0e0', '#b08830'],
};

const MONO = "'SF Mono', 'Fira Code', ui-monospace, monospace";
const SANS = "'SF Pro Text', -apple-system, system-ui, sans-serif";
const CHOICE_RAIL = '#888888';
const QUANT_EXTRA = 23;
const MAX_TOP_LEVEL = 10_000;

const nodeLabelWidth = (text: string): number => text.length * 14 * 0.62;
const smallLabelWidth = (text: string): number => text.length * 11 * 0.58;

// XML 1.0 has no form, not even a character reference, for the control
// characters other than tab, line feed and carriage return, for U+FFFE and
// U+FFFF and for half a surrogate pair; a pasted pattern can hold any of
// them. A control character is drawn as its picture (U+241B for escape), the
// rest as U+FFFD, so the label still shows that a character stands there.
const NOT_IN_XML = /[\x00-\x08\x0b\x0c\x0e-\x1f\ufffe\uffff]|[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g;
const CONTROL_PICTURES = 0x2400;

export function escapeXml(text: string): string {
  return text
    .replace(NOT_IN_XML, (c) => (c < ' ' ? String.fromCharCode(CONTROL_PICTURES + c.charCodeAt(0)) : '\ufffd'))
    .replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;').replace(/'/g, '&#39;');
}

function colourKey(node: RegexNode): ColourKey {
  switch (node.type) {
    case 'character': {
      if (node.kind === 'literal') return 'literal';
      if (node.kind === 'dot') return 'dot';
      const letter = node.value.toLowerCase();
      const negated = node.negated || (node.value.length === 1 && 'DWS'.includes(node.value));
      if (node.value.length === 1 && 'dws'.includes(letter)) {
        const base = letter === 'd' ? 'digit' : letter === 'w' ? 'word' : 'space';
        return (negated ? `${base}Neg` : base) as ColourKey;
      }
      return 'escape';
    }
    case 'anchor':
      if (node.kind === 'start' || node.kind === 'startOfString' || node.kind === 'matchStart') return 'anchorStart';
      if (node.kind === 'end' || node.kind === 'endOfString' || node.kind === 'endOfStringOnly') return 'anchorEnd';
      if (node.kind === 'nonWordBoundary') return 'anchorBoundaryNeg';
      return 'anchorBoundary';
    case 'group': return 'group';
    case 'choice': return 'choice';
    case 'lookaround': return 'lookaround';
    case 'backReference': return 'backref';
    case 'class':
    case 'range':
    case 'posix':
    case 'unicodeProperty': return 'class';
    default: return 'literal';
  }
}

const ANCHOR_LABELS: Record<string, string> = {
  start: 'Start of Line', end: 'End of Line', wordBoundary: 'Word Boundary', nonWordBoundary: 'Non-Word Boundary',
  startOfString: 'Start of String', endOfString: 'End of String', endOfStringOnly: 'Absolute End',
  matchStart: 'Match Start', matchReset: 'Match Reset',
};

function classMemberText(m: RegexNode): string {
  switch (m.type) {
    case 'range': return `${m.from}-${m.to}`;
    case 'posix': return `[:${m.name}:]`;
    case 'unicodeProperty': return `\\${m.negated ? 'P' : 'p'}{${m.name}}`;
    case 'character': return m.kind === 'escape' ? '\\' + m.value : m.value;
    default: return '';
  }
}

export function leafLabel(node: RegexNode): string {
  switch (node.type) {
    case 'character': {
      if (node.kind === 'literal') return plainLiteral(node.value);
      if (node.kind === 'dot') return 'Any Character';
      const v = node.value;
      if (v.startsWith('p{')) return 'Unicode Property';
      if (v.startsWith('P{')) return 'Non-Unicode Property';
      if (v === 'X') return 'Grapheme';
      if (v === 'R') return 'Line Break';
      const lower = v.toLowerCase();
      const negated = node.negated || (v.length === 1 && 'DWS'.includes(v));
      if (v.length === 1 && 'dws'.includes(lower)) {
        const name = lower === 'd' ? 'Digit' : lower === 'w' ? 'Word Character' : 'Whitespace';
        return negated ? `Non-${name}` : name;
      }
      if (v === 't') return 'Tab';
      if (v === 'n') return 'Newline';
      if (v === 'r') return 'Carriage Return';
      return '\\' + v;
    }
    case 'anchor': return ANCHOR_LABELS[node.kind] ?? node.kind;
    case 'backReference':
      if (node.mode === 'pattern') {
        if (node.ref === 0) return 'Recursion (whole pattern)';
        return typeof node.ref === 'string' ? `Subroutine (group "${node.ref}")` : `Subroutine (group #${node.ref})`;
      }
      return typeof node.ref === 'string' ? `Back reference "${node.ref}"` : `Back reference #${node.ref}`;
    case 'class': return (node.negated ? '[^' : '[') + node.children.map(classMemberText).join('') + ']';
    case 'range': return `${node.from}-${node.to}`;
    case 'posix': return node.negated ? `[:^${node.name}:]` : `[:${node.name}:]`;
    case 'unicodeProperty': return `\\${node.negated ? 'P' : 'p'}{${node.name}}`;
    default: return '';
  }
}

function lookaroundFrameLabel(node: LookaroundNode): string {
  if (node.kind === 'lookbehind') return node.negated ? 'Negative lookbehind' : 'Lookbehind';
  return node.negated ? 'Negative lookahead' : 'Lookahead';
}

export function frameLabel(node: GroupNode | LookaroundNode | ConditionalNode): string {
  if (node.type === 'lookaround') return lookaroundFrameLabel(node);
  if (node.type === 'conditional') {
    const c = node.condition;
    if (c.kind === 'groupRef') return typeof c.ref === 'string' ? `if group "${c.ref}" matched` : `if group #${c.ref} matched`;
    if (c.kind === 'recursion') {
      if (c.ref === null) return 'if in recursion';
      return typeof c.ref === 'string' ? `if recursing group "${c.ref}"` : `if recursing group #${c.ref}`;
    }
    return `if ${lookaroundFrameLabel(c.node).toLowerCase()}`;
  }
  switch (node.kind) {
    case 'named': return `Group "${node.name}"`;
    case 'capturing': return node.index ? `Group #${node.index}` : 'Group #';
    case 'atomic': return 'Atomic Group';
    case 'branchReset': return 'Branch Reset';
    case 'balancing': return `Balancing (?<-${node.name}>)`;
    case 'nonCapturing':
      if (node.flagsOn || node.flagsOff) return `(?${node.flagsOn ?? ''}${node.flagsOff ? '-' + node.flagsOff : ''}:)`;
      return 'Non-capturing';
    default: return 'Group';
  }
}

export function quantifierLabel(q: Quantifier): string {
  let text: string;
  if (q.kind === '?') text = 'optional';
  else if (q.kind === '*') text = '0 or more';
  else if (q.kind === '+') text = '1 or more';
  else {
    const min = q.min ?? 0;
    if (q.max === undefined || q.max === null) text = `${min} or more`;
    else if (min === q.max) text = `exactly ${min}`;
    else text = `${min} to ${q.max}`;
  }
  if (q.lazy) return text + ' (lazy)';
  if (q.possessive) return text + ' (possessive)';
  return text;
}

// ---- layout ----

interface Laid {
  node: RegexNode;
  box: SvgLayoutBox;
  label?: string;
  frameLabel?: string;
  quantLabel?: string;
  children?: Laid[];
  branches?: Laid[][];
  branchBoxes?: SvgLayoutBox[];
  inner?: SvgLayoutBox;
  /** The pseudo leaf of the flags after the last node. */
  colour?: ColourKey;
}

function rowBox(items: SvgLayoutBox[]): SvgLayoutBox {
  if (items.length === 0) return { w: 0, h: 0, cy: 0 };
  const w = items.reduce((s, b) => s + b.w, 0) + 12 * (items.length - 1);
  const cy = Math.max(...items.map((b) => b.cy));
  const below = Math.max(...items.map((b) => b.h - b.cy));
  return { w, h: cy + below, cy };
}

function stackBox(rows: SvgLayoutBox[]): SvgLayoutBox {
  if (rows.length === 0) return { w: 0, h: 0, cy: 0 };
  return {
    w: Math.max(...rows.map((r) => r.w)) + 64,
    h: rows.reduce((s, r) => s + r.h, 0) + 14 * (rows.length - 1),
    cy: rows[0].cy,
  };
}

function layoutList(list: RegexNode[]): Laid[] {
  return list.map(layoutNode);
}

function layoutNode(node: RegexNode): Laid {
  const quantLabel = node.quantifier ? quantifierLabel(node.quantifier) : undefined;
  const extra = node.quantifier ? QUANT_EXTRA : 0;
  if (node.type === 'group' || node.type === 'lookaround' || node.type === 'conditional') {
    const label = frameLabel(node);
    let inner: SvgLayoutBox;
    const laid: Laid = { node, box: { w: 0, h: 0, cy: 0 }, frameLabel: label, quantLabel };
    if (node.type === 'conditional') {
      const lists = node.noBranch ? [node.yesBranch, node.noBranch] : [node.yesBranch];
      laid.branches = lists.map(layoutList);
      laid.branchBoxes = laid.branches.map((b) => rowBox(b.map((x) => x.box)));
      inner = stackBox(laid.branchBoxes);
    } else {
      laid.children = layoutList(node.children);
      inner = rowBox(laid.children.map((c) => c.box));
    }
    const header = label ? 17 : 0;
    laid.inner = inner;
    laid.box = {
      w: Math.max(inner.w + 20, smallLabelWidth(label) + 20),
      h: header + 8 + inner.h + 8 + extra,
      cy: header + 8 + inner.cy,
    };
    return laid;
  }
  if (node.type === 'choice') {
    const branches = node.branches.map(layoutList);
    const branchBoxes = branches.map((b) => rowBox(b.map((x) => x.box)));
    const stack = stackBox(branchBoxes);
    return { node, branches, branchBoxes, quantLabel, box: { ...stack, h: stack.h + (node.quantifier && branchBoxes.length ? QUANT_EXTRA : 0) } };
  }
  const label = leafLabel(node);
  return { node, label, quantLabel, box: { w: nodeLabelWidth(label) + 28, h: 30 + extra, cy: 15 } };
}

// ---- drawing ----

const n = (v: number): string => String(Math.round(v * 100) / 100);

class Pen {
  parts: string[] = [];
  line(x1: number, y1: number, x2: number, y2: number, colour: string): void {
    this.parts.push(`<line x1="${n(x1)}" y1="${n(y1)}" x2="${n(x2)}" y2="${n(y2)}" stroke="${colour}" stroke-width="1.5"/>`);
  }
  path(d: string, colour: string): void {
    this.parts.push(`<path d="${d}" stroke="${colour}" stroke-width="1.5" fill="none"/>`);
  }
  text(x: number, y: number, text: string, attrs: string): void {
    this.parts.push(`<text x="${n(x)}" y="${n(y)}" ${attrs}>${escapeXml(text)}</text>`);
  }
}

function drawQuantPill(pen: Pen, cx: number, top: number, label: string): void {
  const [fill, stroke] = COLOURS.quantifier;
  const w = smallLabelWidth(label) + 10;
  pen.parts.push(`<rect x="${n(cx - w / 2)}" y="${n(top)}" width="${n(w)}" height="19" rx="6" fill="${fill}" stroke="${stroke}" stroke-width="1"/>`);
  pen.text(cx, top + 9.5, label, `text-anchor="middle" dominant-baseline="central" font-family="${SANS}" font-size="11" font-weight="bold" fill="${stroke}"`);
}

function drawLeaf(pen: Pen, laid: Laid, x: number, y: number): void {
  const [fill, stroke] = COLOURS[laid.colour ?? colourKey(laid.node)];
  const label = laid.label ?? '';
  const width = nodeLabelWidth(label) + 28;
  const rx = x + (laid.box.w - width) / 2;
  const top = y + laid.box.cy - 15;
  pen.parts.push(`<rect x="${n(rx)}" y="${n(top)}" width="${n(width)}" height="30" rx="6" fill="${fill}" stroke="${stroke}" stroke-width="1.5"/>`);
  pen.text(rx + width / 2, top + 15, label, `text-anchor="middle" dominant-baseline="central" font-family="${MONO}" font-size="14" font-weight="bold" fill="${stroke}"`);
  if (laid.quantLabel) drawQuantPill(pen, x + laid.box.w / 2, top + 30 + 4, laid.quantLabel);
}

function drawRow(pen: Pen, items: Laid[], x: number, y: number, rail: string): void {
  const row = rowBox(items.map((i) => i.box));
  const railY = y + row.cy;
  let cx = x;
  items.forEach((item, i) => {
    if (i > 0) pen.line(cx - 12, railY, cx, railY, rail);
    drawNode(pen, item, cx, railY - item.box.cy);
    cx += item.box.w + 12;
  });
}

function drawBranches(pen: Pen, laid: Laid, x: number, y: number, rail: string, words: boolean): number {
  const boxes = laid.branchBoxes ?? [];
  const branches = laid.branches ?? [];
  if (boxes.length === 0) return 0;
  const widest = Math.max(...boxes.map((b) => b.w));
  const total = widest + 64;
  const mainRail = y + boxes[0].cy;
  let top = y;
  boxes.forEach((b, i) => {
    const bx = x + 32 + (widest - b.w) / 2;
    const centre = top + b.cy;
    if (words) {
      pen.text(bx, top - 2, i === 0 ? 'then' : 'else', `font-family="${SANS}" font-size="11" font-weight="bold" fill="${rail}"`);
    }
    if (i === 0) {
      pen.line(x, mainRail, bx, mainRail, rail);
      drawRow(pen, branches[i], bx, top, rail);
      pen.line(bx + b.w, mainRail, x + total, mainRail, rail);
    } else {
      const right = x + total;
      pen.path(`M ${n(x + 10)} ${n(mainRail)} Q ${n(x)} ${n(mainRail)} ${n(x)} ${n(mainRail + 10)} L ${n(x)} ${n(centre - 10)} Q ${n(x)} ${n(centre)} ${n(x + 10)} ${n(centre)}`, rail);
      pen.line(x + 10, centre, bx, centre, rail);
      drawRow(pen, branches[i], bx, top, rail);
      pen.line(bx + b.w, centre, right - 10, centre, rail);
      pen.path(`M ${n(right - 10)} ${n(centre)} Q ${n(right)} ${n(centre)} ${n(right)} ${n(centre - 10)} L ${n(right)} ${n(mainRail + 10)} Q ${n(right)} ${n(mainRail)} ${n(right - 10)} ${n(mainRail)}`, rail);
    }
    top += b.h + 14;
  });
  return boxes.reduce((s, b) => s + b.h, 0) + 14 * (boxes.length - 1);
}

function drawFrame(pen: Pen, laid: Laid, x: number, y: number): void {
  const node = laid.node;
  const key = node.type === 'conditional' ? 'lookaround' : colourKey(node);
  const [fill, stroke] = COLOURS[key];
  const header = laid.frameLabel ? 17 : 0;
  const inner = laid.inner ?? { w: 0, h: 0, cy: 0 };
  const frameH = header + 8 + inner.h + 8;
  pen.parts.push(`<rect x="${n(x)}" y="${n(y)}" width="${n(laid.box.w)}" height="${n(frameH)}" rx="6" fill="${fill}33" stroke="${stroke}" stroke-width="1"/>`);
  if (laid.frameLabel) {
    pen.text(x + 10, y + 10.5, laid.frameLabel, `font-family="${SANS}" font-size="11" font-weight="bold" fill="${stroke}" dominant-baseline="central"`);
  }
  const ix = x + (laid.box.w - inner.w) / 2;
  const iy = y + header + 8;
  if (node.type === 'conditional') drawBranches(pen, laid, ix, iy, stroke, true);
  else drawRow(pen, laid.children ?? [], ix, iy, stroke);
  if (laid.quantLabel) drawQuantPill(pen, x + laid.box.w / 2, y + frameH + 4, laid.quantLabel);
}

function drawNode(pen: Pen, laid: Laid, x: number, y: number): void {
  const t = laid.node.type;
  if (t === 'group' || t === 'lookaround' || t === 'conditional') drawFrame(pen, laid, x, y);
  else if (t === 'choice') {
    const height = drawBranches(pen, laid, x, y, CHOICE_RAIL, false);
    if (laid.quantLabel) drawQuantPill(pen, x + laid.box.w / 2, y + height + 4, laid.quantLabel);
  } else drawLeaf(pen, laid, x, y);
}

/** The SVG text of the diagram; empty when the body is not a list or too long to draw. */
export function buildDiagramSvg(body: unknown, flags: readonly string[], dark: boolean): string {
  if (!Array.isArray(body) || body.length > MAX_TOP_LEVEL) return '';
  const background = dark ? '#1e1e1e' : '#ffffff';
  const dot = dark ? '#e0e0e0' : '#333333';
  const rail = dark ? '#666666' : '#888888';
  if (body.length === 0) {
    return `<svg xmlns="http://www.w3.org/2000/svg" width="120" height="36" viewBox="0 0 120 36" style="background:${background}">`
      + `<rect width="120" height="36" fill="${background}"/>`
      + `<text x="60" y="18" text-anchor="middle" dominant-baseline="central" font-family="${MONO}" font-size="14" fill="${dark ? '#888' : '#999'}">(empty)</text></svg>`;
  }
  const items = layoutList(body as RegexNode[]);
  if (flags.length > 0) {
    const label = '/' + flags.join('');
    items.push({
      node: { type: 'anchor', kind: 'end', id: 'flags', quantifier: null, originalText: null },
      label, colour: 'anchorEnd', box: { w: nodeLabelWidth(label) + 28, h: 30, cy: 15 },
    });
  }
  const row = rowBox(items.map((i) => i.box));
  const width = 62 + row.w + 22;
  const height = 40 + row.h;
  const railY = 20 + row.cy;
  const pen = new Pen();
  pen.parts.push(`<circle cx="25" cy="${n(railY)}" r="5" fill="${dot}"/>`);
  pen.line(30, railY, 42, railY, rail);
  drawRow(pen, items, 42, 20, rail);
  pen.line(42 + row.w, railY, 42 + row.w + 12, railY, rail);
  pen.parts.push(`<circle cx="${n(42 + row.w + 17)}" cy="${n(railY)}" r="5" fill="${dot}"/>`);
  const W = Math.ceil(width);
  const H = Math.ceil(height);
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${W}" height="${H}" viewBox="0 0 ${W} ${H}" style="background:${background}">`
    + `<rect width="${W}" height="${H}" fill="${background}"/>${pen.parts.join('')}</svg>`;
}
