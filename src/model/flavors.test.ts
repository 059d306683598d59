import { describe, expect, it } from 'vitest';
import { allowedFlags, describeFlag, filterFlags, FLAG_MESSAGE_KEYS, FLAVOR_FLAGS, FLAVOR_INFO, FLAVOR_LABELS, FLAVOR_ORDER } from './flavors';

describe('flavour table', () => {
  it('has one row and one flag list per flavour, in order', () => {
    expect(FLAVOR_ORDER).toHaveLength(21);
    expect(Object.keys(FLAVOR_INFO)).toEqual([...FLAVOR_ORDER]);
    expect(Object.keys(FLAVOR_FLAGS).sort()).toEqual([...FLAVOR_ORDER].sort());
    for (const id of FLAVOR_ORDER) expect(FLAVOR_LABELS[id]).toBe(FLAVOR_INFO[id].label);
  });

  it('has a message key for every flag description', () => {
    for (const list of Object.values(FLAVOR_FLAGS)) for (const [, d] of list) expect(FLAG_MESSAGE_KEYS[d], d).toBeDefined();
  });

  it('marks the traits', () => {
    expect(FLAVOR_ORDER.filter((f) => FLAVOR_INFO[f].slash)).toEqual(['javascript', 'typescript', 'php', 'ruby', 'perl']);
    expect(FLAVOR_ORDER.filter((f) => FLAVOR_INFO[f].hiddenTokenTypes.length)).toEqual(['go', 'rust', 'shell']);
    expect(FLAVOR_ORDER.filter((f) => FLAVOR_INFO[f].namedGroupPrefix === 'P')).toEqual(['python', 'go', 'rust']);
    expect(FLAVOR_INFO.csharp.fullLabel).toBe('C# (.NET)');
    expect(FLAVOR_INFO.postgresql.label).toBe('pgSQL');
  });
});

describe('keeping flags', () => {
  it.each([
    [['g', 'i', 'm'], 'python', ['i', 'm']],
    [['i', 'm'], 'javascript', ['i', 'm']],
    [['i', 's'], 'ruby', ['i']],
    [['i'], 'go', ['i']],
    [['g', 'i', 'm', 's', 'u', 'x'], 'swift', []],
    [['E', 'e', 'g'], 'shell', ['E', 'g']],
    [['U', 'u'], 'go', ['U']],
    [['i'], 'cobol', []],
  ])('%j for %s', (flags, flavor, kept) => expect(filterFlags(flags, flavor)).toEqual(kept));

  it('offers no letters for swift', () => expect(allowedFlags('swift').size).toBe(0));
});

describe('describeFlag', () => {
  const catalogue: Record<string, string> = { 'ui.flag.ignoreCase': 'Hoofdletterongevoelig' };
  const lookup = (key: string) => catalogue[key] ?? key;
  it('translates known descriptions and keeps the rest', () => {
    expect(describeFlag('Ignore case', lookup)).toBe('Hoofdletterongevoelig');
    expect(describeFlag('Multiline (MULTILINE)', lookup)).toBe('Multiline (MULTILINE)');
    expect(describeFlag('Something else', lookup)).toBe('Something else');
  });
});
