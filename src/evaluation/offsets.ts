// The native side reports positions in the unit of whichever engine answered:
// UTF-8 bytes for the in-process engines, and each engine program's own unit
// otherwise. The panels work in UTF-16 code units. Which engine answered is
// known (the engine note of a test reply; for a replace, whether the
// flavour's engine program is there), so every position is converted from
// exactly that unit: guessing from where a match's text happens to stand
// goes wrong as soon as that text also occurs elsewhere.
export type OffsetUnit = 'utf16' | 'utf8' | 'codepoint';

// Engine programs by the label their engine note carries ("authentic-java").
// A label missing here is an in-process engine's or an engine program that
// writes UTF-8 byte offsets like the native side itself.
const PROGRAM_UNITS: Readonly<Record<string, OffsetUnit>> = {
  java: 'utf16',
  csharp: 'utf16',
  dart: 'utf16',
  swift: 'utf16',
  r: 'codepoint',
  go: 'utf8',
  ruby: 'utf8',
  python: 'utf8',
  perl: 'utf8',
  php: 'utf8',
  postgres: 'utf8',
  mysql: 'utf8',
  elixir: 'utf8',
};

const AUTHENTIC = 'authentic-';

/** The unit of a reply's positions, from the engine note it carries. */
export function unitOfNote(note: unknown): OffsetUnit {
  if (typeof note !== 'string' || !note.startsWith(AUTHENTIC)) return 'utf8';
  return PROGRAM_UNITS[note.slice(AUTHENTIC.length)] ?? 'utf8';
}

// The engine program that serves each flavour, where it is not named like it.
const PROGRAM_OF_FLAVOR: Readonly<Record<string, string>> = {
  kotlin: 'java', scala: 'java', groovy: 'java', clojure: 'java', postgresql: 'postgres',
};

/** The unit of a native reply for the flavour: its engine program's when that answered, else the in-process engines'. */
export function unitForFlavor(flavor: string, programAnswered: boolean): OffsetUnit {
  if (!programAnswered) return 'utf8';
  return unitOfNote(AUTHENTIC + (PROGRAM_OF_FLAVOR[flavor] ?? flavor));
}

const ASCII = /^[\x00-\x7f]*$/;

/** Maps a position in `unit` to a UTF-16 index; null when it falls past the end or inside a character. */
export type OffsetMap = (position: number) => number | null;

function width(cp: number, unit: OffsetUnit): number {
  if (unit === 'codepoint') return 1;
  if (unit === 'utf16') return cp > 0xffff ? 2 : 1;
  return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

/**
 * Replies list their positions in increasing order, so the map walks the
 * text once from where the last position was found, and starts again only
 * for a position before that; a table of every position of a long text
 * would cost more than the whole reply.
 */
function buildMap(text: string, unit: OffsetUnit): OffsetMap {
  if (unit === 'utf16') return (p) => (p >= 0 && p <= text.length ? p : null);
  let pos = 0;
  let i = 0;
  return (p) => {
    if (p < pos) {
      pos = 0;
      i = 0;
    }
    while (pos < p && i < text.length) {
      const cp = text.codePointAt(i)!;
      pos += width(cp, unit);
      i += cp > 0xffff ? 2 : 1;
    }
    return pos === p ? i : null;
  };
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

  /** The UTF-16 index of a position in `unit`; one that is not on a character boundary is kept inside the text. */
  toUtf16(position: number, unit: OffsetUnit): number {
    return this.map(unit)(position) ?? Math.min(Math.max(0, position), this.text.length);
  }
}
