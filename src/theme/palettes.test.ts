import { readFileSync, readdirSync } from 'node:fs';
import { resolve } from 'node:path';
import { applyPalette } from './applyPalette';
import { BUILTIN_PALETTES, isBuiltInPaletteId } from './builtinPalettes';
import { addCustomPalette, loadCustomPalettes, removeCustomPalette, resolvePalette } from './customPalettes';
import { PALETTE_TOKENS } from './paletteTokens';
import { decodeBase64Url, MISSING_FIELDS_REASON, parsePaletteJson } from './palettes';

const root = document.documentElement;
const inline = () => {
  const names = Array.from({ length: root.style.length }, (_, i) => root.style.item(i));
  return Object.fromEntries(names.map((name) => [name, root.style.getPropertyValue(name)]));
};

beforeEach(() => {
  localStorage.clear();
  root.removeAttribute('style');
  root.removeAttribute('data-theme');
});

const palette = (fields: Record<string, unknown>) =>
  JSON.stringify({ id: 'my-nord', name: 'My Nord', supports: 'both', light: {}, dark: {}, ...fields });

describe('reading a palette file', () => {
  const unsafe = (token: string) => `Rejected unsafe value on "${token}": themes may only contain color strings.`;
  const cases: [string, string, string | null][] = [
    ['a two-mode palette', palette({ light: { '--accent': '#907aa9' }, dark: { '--accent': '#c4a7e7' } }), null],
    ['rgba with spaces after the commas', palette({ dark: { '--bg': 'rgba(0, 0, 0, 0.5)' } }), null],
    ['another token and a colour mix', palette({ light: { '--a': 'var(--accent)', '--b': 'color-mix(in srgb, #007aff 80%, white)' } }), null],
    ['fewer than 33 tokens, and empty tables', palette({}), null],
    ['a one-mode palette needs only its table', JSON.stringify({ id: 'k', name: 'K', supports: 'dark', dark: { '--bg': 'black' } }), null],
    ['not JSON', '{"id":', 'Invalid JSON'],
    ['both modes with only a light table', JSON.stringify({ id: 'x', name: 'X', supports: 'both', light: {} }), MISSING_FIELDS_REASON],
    ['an id with capitals', palette({ id: 'My-Nord' }), MISSING_FIELDS_REASON],
    ['an empty name', palette({ name: '' }), MISSING_FIELDS_REASON],
    ['an unknown mode', palette({ supports: 'dim' }), MISSING_FIELDS_REASON],
    ['a key without two hyphens', palette({ light: { accent: '#fff' } }), MISSING_FIELDS_REASON],
    ['a number as value', palette({ light: { '--accent': 12 } }), MISSING_FIELDS_REASON],
    ['an array', '[]', MISSING_FIELDS_REASON],
    ['url() with anything after it', palette({ light: { '--bg': 'url( https://evil.example/x.png)' } }), unsafe('--bg')],
    ['an angle bracket', palette({ dark: { '--text': '</style><script>' } }), unsafe('--text')],
    ['expression()', palette({ light: { '--bg': 'expression (alert(1))' } }), unsafe('--bg')],
    ['a value that is no colour', palette({ light: { '--bg': 'red; background: blue' } }), unsafe('--bg')],
    ['a quote', palette({ light: { '--bg': '"red"' } }), unsafe('--bg')],
    ['a brace', palette({ light: { '--bg': 'red} body{color:red' } }), unsafe('--bg')],
    ['an unbalanced bracket', palette({ light: { '--bg': 'var(--x' } }), unsafe('--bg')],
    ['the light table is checked first', palette({ light: { '--a': 'url(x)' }, dark: { '--b': 'url(y)' } }), unsafe('--a')],
  ];
  it.each(cases)('%s', (_name, text, reason) => {
    const result = parsePaletteJson(text);
    if (reason === null) expect(result.ok).toBe(true);
    else expect(result.ok ? 'accepted' : result.reason).toContain(reason);
  });

  it('keeps only the palette fields', () => {
    const result = parsePaletteJson(palette({ extra: 1, author: 'me' }));
    expect(result.ok && Object.keys(result.palette).sort()).toEqual(['author', 'dark', 'id', 'light', 'name', 'supports']);
  });
});

describe('base64url payloads', () => {
  it.each([
    ['eyJhIjoiw6kifQ', '{"a":"é"}'],
    ['eyJhIjoiw6kifQ==', '{"a":"é"}'],
    ['_-8', null], // bytes ff ef: not UTF-8
    ['ab$c', null],
  ])('%s', (input, expected) => expect(decodeBase64Url(input)).toBe(expected));
});

describe('applying palettes', () => {
  it('lays a palette over the mode and clears it again for the default', () => {
    expect(applyPalette('rose-pine', 'light')).toBe('light');
    expect(root.getAttribute('data-theme')).toBe('light');
    expect(inline()['--bg-app']).toBe('#faf4ed');
    expect(inline()['--bg-main']).toBe('#faf4ed');
    expect(inline()['--accent']).toBe('#907aa9');
    expect(Object.keys(inline())).toHaveLength(33);

    applyPalette('rose-pine', 'dark');
    expect(inline()['--accent']).toBe('#c4a7e7');
    expect(inline()['--bg-app']).toBe('#191724');

    expect(applyPalette('default', 'dark')).toBe('dark');
    expect(inline()).toEqual({});
    expect(root.getAttribute('data-theme')).toBe('dark');
  });

  it('leaves tokens the palette omits to the stylesheet', () => {
    applyPalette('nord', 'dark');
    const set = Object.keys(inline());
    expect(set).toHaveLength(30);
    expect(set).not.toContain('--rail-color');
  });

  it('shows a one-mode palette in its own mode whatever is asked', () => {
    addCustomPalette({ id: 'kanagawa', name: 'Kanagawa', supports: 'dark', dark: { '--accent': '#7e9cd8', '--glow': '#123456' } });
    expect(applyPalette('kanagawa', 'light')).toBe('dark');
    expect(root.getAttribute('data-theme')).toBe('dark');
    // A palette's own extra colour goes with it when the next one is applied.
    expect(inline()['--glow']).toBe('#123456');
    applyPalette('github', 'light');
    expect(inline()['--glow']).toBeUndefined();
  });

  it('never sets a stored value that is not a colour', () => {
    localStorage.setItem('tb-custom-themes', JSON.stringify([
      { id: 'bad', name: 'Bad', supports: 'both', light: { '--bg': 'url(https://x.example/)' }, dark: {} },
    ]));
    expect(loadCustomPalettes()).toEqual([]);
    applyPalette('bad', 'light');
    expect(inline()).toEqual({});
  });

  it('resolves aliases, built-ins before custom palettes, and unknown ids to the default', () => {
    expect(resolvePalette('catppuccin-mocha').id).toBe('catppuccin');
    expect(resolvePalette('lost-theme').id).toBe('default');
    expect(isBuiltInPaletteId('nord')).toBe(true);
    expect(isBuiltInPaletteId('catppuccin-latte')).toBe(false);
  });

  it('stores custom palettes by id: a new import replaces and moves to the end', () => {
    const p = (id: string, name = id) => ({ id, name, supports: 'both' as const, light: {}, dark: {} });
    addCustomPalette(p('a'));
    addCustomPalette(p('b'));
    addCustomPalette(p('a', 'A2'));
    expect(loadCustomPalettes().map((x) => x.name)).toEqual(['b', 'A2']);
    expect(removeCustomPalette('b').map((x) => x.id)).toEqual(['a']);
    localStorage.setItem('tb-custom-themes', '{not json');
    expect(loadCustomPalettes()).toEqual([]);
  });
});

describe('shipped palettes', () => {
  it('built-ins are nine sound palettes giving the 33 tokens in both modes', () => {
    expect(BUILTIN_PALETTES.map((p) => p.id)).toEqual([
      'default', 'dracula', 'catppuccin', 'nord', 'tokyo-night', 'gruvbox', 'solarized', 'github', 'rose-pine',
    ]);
    for (const p of BUILTIN_PALETTES.slice(1)) {
      expect(parsePaletteJson(JSON.stringify(p)).ok).toBe(true);
      expect(Object.keys(p.light!)).toEqual([...PALETTE_TOKENS]);
      if (p.id !== 'nord') expect(Object.keys(p.dark!)).toEqual([...PALETTE_TOKENS]);
    }
  });

  it('the importable files pass the import checks and match their catalogue', () => {
    const dir = resolve(__dirname, '../../public/themes');
    const index = JSON.parse(readFileSync(resolve(dir, 'index.json'), 'utf8'));
    expect(index.version).toBe(1);
    const files = readdirSync(dir).filter((f) => f !== 'index.json').sort();
    expect(index.themes.map((t: { file: string }) => t.file).sort()).toEqual(files);
    for (const entry of index.themes) {
      const parsed = parsePaletteJson(readFileSync(resolve(dir, entry.file), 'utf8'));
      if (!parsed.ok) throw new Error(`${entry.file}: ${parsed.reason}`);
      expect(parsed.palette).toMatchObject({ id: entry.id, name: entry.name, supports: entry.supports });
      for (const mode of parsed.palette.supports === 'both' ? ['light', 'dark'] : [parsed.palette.supports]) {
        expect(Object.keys(parsed.palette[mode as 'light' | 'dark']!)).toHaveLength(33);
      }
    }
  });
});
