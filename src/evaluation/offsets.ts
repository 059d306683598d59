// The native side reports positions in the unit of whichever engine answered:
// UTF-8 bytes for the in-process engines, and each engine program's own unit
// (UTF-16 code units, code points or bytes). The panels work in UTF-16 code
// units, so every reply is brought into that unit by finding the reading under
// which it agrees with the text: a match's text must stand at its position, a
// replacement's triples must rebuild its result. Pure-ASCII text needs none of
// this, and is the common case.
export type OffsetUnit = 'utf16' | 'utf8' | 'codepoint';

const ASCII = /^[\x00-\x7f]*$/;

/** Maps a position in `unit` to a UTF-16 index; null when it falls past the end or inside a character. */
export type OffsetMap = (position: number) => number | null;

function buildMap(text: string, unit: OffsetUnit): OffsetMap {
  if (unit === 'utf16') return (p) => (p >= 0 && p <= text.length ? p : null);
  // position in unit → utf16 index, for every character boundary
  const table = new Map<number, number>();
  let pos = 0;
  let i = 0;
  while (i < text.length) {
    table.set(pos, i);
    const cp = text.codePointAt(i)!;
    const units = cp > 0xffff ? 2 : 1;
    pos += unit === 'codepoint' ? 1 : cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    i += units;
  }
  table.set(pos, text.length);
  return (p) => table.get(p) ?? null;
}

export class OffsetReader {
  private readonly maps = new Map<OffsetUnit, OffsetMap>();
  readonly ascii: boolean;

  constructor(readonly text: string) {
    this.ascii = ASCII.test(text);
  }

  map(unit: OffsetUnit): OffsetMap {
    const key = this.ascii ? 'utf16' : unit;
    let m = this.maps.get(key);
    if (!m) {
      m = buildMap(this.text, key);
      this.maps.set(key, m);
    }
    return m;
  }

  /** The UTF-16 start of a reported match: the first reading under which its text stands there. */
  matchStart(index: number, match: string): number {
    if (this.ascii) return index;
    for (const unit of ['utf16', 'utf8', 'codepoint'] as const) {
      const at = this.map(unit)(index);
      if (at !== null && this.text.startsWith(match, at)) return at;
    }
    return Math.min(Math.max(0, index), this.text.length);
  }
}

export const OFFSET_UNITS: readonly OffsetUnit[] = ['utf16', 'utf8', 'codepoint'];
