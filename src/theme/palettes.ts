// Colour palettes: what one is, how an untrusted palette file is checked, and
// which mode a palette is shown in. Pure: no DOM, no storage, no React.
//
// A palette only ever reaches the page as custom properties on <html>, but a
// custom property's value flows into every `var()` that reads it, so an
// imported value could load a remote image (url()) or worse. Values are
// therefore held to a small colour grammar, not just screened for bad words.
import { PALETTE_TOKENS } from './paletteTokens';

export type PaletteSupport = 'light' | 'dark' | 'both';
export type PaletteMode = 'light' | 'dark';
export type TokenTable = Record<string, string>;

export interface ThemePalette {
  id: string;
  name: string;
  author?: string;
  url?: string;
  supports: PaletteSupport;
  light?: TokenTable;
  dark?: TokenTable;
}

export type PaletteParse = { ok: true; palette: ThemePalette } | { ok: false; reason: string };

export const MISSING_FIELDS_REASON = 'Missing required fields (id, name, supports, and matching light/dark token tables).';

const ID_PATTERN = /^[a-z0-9-]+$/;
// Custom property names: two hyphens, then a plain identifier. Anything more
// exotic (escapes, spaces) has no use in a palette.
const TOKEN_NAME = /^--[A-Za-z0-9_-]+$/;

const NUMBER = String.raw`[-+]?(?:\d+\.?\d*|\.\d+)(?:%|deg|grad|rad|turn)?`;
const COLOUR_PATTERNS = [
  /^#(?:[0-9a-f]{3}|[0-9a-f]{4}|[0-9a-f]{6}|[0-9a-f]{8})$/i,
  new RegExp(String.raw`^(?:rgba?|hsla?|hwb|lab|lch|oklab|oklch)\(\s*${NUMBER}(?:\s*[,\s/]\s*${NUMBER}){2,3}\s*\)$`, 'i'),
  // Named colours, `transparent` and `currentColor`: letters only.
  /^[a-z]{3,24}$/i,
];

// Any other value is a CSS expression made of plain words, numbers, hex
// colours, percentages and bracketed functions (var(), color-mix()): no
// quotes, backslashes, semicolons, braces or colons, so it can neither load
// anything nor end the declaration it is set in.
const PLAIN_EXPRESSION = /^[A-Za-z0-9#%.,()\s/+-]{1,200}$/;

function balanced(value: string): boolean {
  let depth = 0;
  for (const c of value) {
    if (c === '(') depth++;
    else if (c === ')' && --depth < 0) return false;
  }
  return depth === 0;
}

/**
 * True for a colour written as hex, a colour function of plain numbers or a
 * colour name, and for a plain expression such as var(--accent) or
 * color-mix(in srgb, #007aff 80%, white).
 */
export function isSafeColour(value: string): boolean {
  const v = value.trim();
  if (v.length <= 80 && COLOUR_PATTERNS.some((re) => re.test(v))) return true;
  return PLAIN_EXPRESSION.test(v) && balanced(v);
}

const UNSAFE_MARKERS = /url\s*\(|expression\s*\(|javascript\s*:|[<>]/i;

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const optionalText = (v: unknown): boolean => v === undefined || typeof v === 'string';

function isTokenTable(v: unknown): v is TokenTable {
  return isObject(v) && Object.entries(v).every(([k, value]) => TOKEN_NAME.test(k) && typeof value === 'string');
}

/** The tables a palette's `supports` requires, in checking order. */
export function requiredTables(supports: PaletteSupport): PaletteMode[] {
  return supports === 'both' ? ['light', 'dark'] : [supports];
}

/** Shape check: ids, names, modes and the tables the modes need. */
export function isPaletteShape(value: unknown): value is ThemePalette {
  if (!isObject(value)) return false;
  const { id, name, supports, author, url } = value;
  if (typeof id !== 'string' || !ID_PATTERN.test(id)) return false;
  if (typeof name !== 'string' || name === '') return false;
  if (supports !== 'light' && supports !== 'dark' && supports !== 'both') return false;
  if (!optionalText(author) || !optionalText(url)) return false;
  return requiredTables(supports).every((mode) => isTokenTable(value[mode]));
}

/** The reason the first value that is not a plain colour is refused, or null. */
export function unsafeValueReason(palette: ThemePalette): string | null {
  for (const mode of ['light', 'dark'] as const) {
    const table = palette[mode];
    if (!isObject(table)) continue;
    for (const [token, value] of Object.entries(table)) {
      if (typeof value !== 'string' || UNSAFE_MARKERS.test(value) || !isSafeColour(value)) {
        return `Rejected unsafe value on "${token}": themes may only contain color strings.`;
      }
    }
  }
  return null;
}

/** Only the fields a palette has; anything else in the file is dropped. */
function cleanPalette(value: ThemePalette): ThemePalette {
  const palette: ThemePalette = { id: value.id, name: value.name, supports: value.supports };
  if (typeof value.author === 'string') palette.author = value.author;
  if (typeof value.url === 'string') palette.url = value.url;
  for (const mode of requiredTables(value.supports)) palette[mode] = { ...value[mode] };
  return palette;
}

/** Reads a palette file's text: JSON, then shape, then every value a colour. */
export function parsePaletteJson(text: string): PaletteParse {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch (err) {
    return { ok: false, reason: `Invalid JSON: ${err instanceof Error ? err.message : String(err)}` };
  }
  if (!isPaletteShape(value)) return { ok: false, reason: MISSING_FIELDS_REASON };
  const unsafe = unsafeValueReason(value);
  if (unsafe) return { ok: false, reason: unsafe };
  return { ok: true, palette: cleanPalette(value) };
}

/** A one-mode palette is always shown in its own mode. */
export function paletteMode(palette: ThemePalette, mode: PaletteMode): PaletteMode {
  return palette.supports === 'both' ? mode : palette.supports;
}

/** The table to lay over the stylesheet in a mode (empty when the palette has none). */
export function paletteTable(palette: ThemePalette, mode: PaletteMode): TokenTable {
  return (mode === 'dark' ? palette.dark : palette.light) ?? {};
}

/** Entries of a table that may be set on the page: known-safe names and colours only. */
export function applicableEntries(table: TokenTable): [string, string][] {
  return Object.entries(table).filter(
    ([name, value]) => TOKEN_NAME.test(name) && typeof value === 'string' && !UNSAFE_MARKERS.test(value) && isSafeColour(value),
  );
}

/** base64url text (padding optional) to UTF-8 text; null on any failure. */
export function decodeBase64Url(text: string): string | null {
  try {
    let b64 = text.replace(/-/g, '+').replace(/_/g, '/');
    while (b64.length % 4 !== 0) b64 += '=';
    if (!/^[A-Za-z0-9+/]*={0,2}$/.test(b64)) return null;
    const binary = atob(b64);
    const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return null;
  }
}

export { PALETTE_TOKENS };
