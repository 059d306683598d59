import { installFakeNative, uninstallFakeNative, FakeFailure } from '../platform/fakeNative';
import { NativeCallError } from '../platform/native';
import { engineAvailability, resetEngineAvailability } from './availability';
import { characterDiff, spansFromTriples } from './diff';
import { engineErrorText } from './errorText';
import { OffsetReader, unitForFlavor, type OffsetUnit } from './offsets';
import { nativeReplacement } from './routing';
import { shownMatches, shownReplacement } from './useEvaluation';

describe('error text per failure kind', () => {
  const cases: [string, unknown, string, string][] = [
    ['InvalidPattern', { kind: 'InvalidPattern', message: 'missing )' }, 'python', 'python parse error: missing )'],
    ['EngineNotSupported with construct', { kind: 'EngineNotSupported', flavor: 'go', construct: 'lookbehind' }, 'go',
      'go: engine does not support this construct (lookbehind)'],
    ['EngineNotSupported without construct', { kind: 'EngineNotSupported', flavor: 'go' }, 'go', 'go: engine does not support this construct'],
    ['InputTooLarge rounds down', { kind: 'InputTooLarge', limit_bytes: 10_000_000, got_bytes: 12_345_678 }, 'python',
      'python: input too large — 12 MB exceeds the 10 MB limit'],
    ['OutputTooLarge', { kind: 'OutputTooLarge', limit_bytes: 10_000_000 }, 'rust', 'rust: replacement output would exceed the 10 MB limit'],
    ['SafetyLimitExceeded in lower case, no grouping', { kind: 'SafetyLimitExceeded', what: 'Match', limit: 10000 }, 'java',
      'java: match iteration exceeded the safety limit of 10000'],
    ['Timeout', { kind: 'Timeout', engine: 'ruby' }, 'ruby', 'ruby: ruby engine timed out'],
    ['Sidecar', { kind: 'Sidecar', engine: 'java', message: 'engine closed its output' }, 'kotlin',
      'kotlin: java sidecar error — engine closed its output'],
    ['Other', { kind: 'Other', message: 'pcre2 match error' }, 'php', 'php: pcre2 match error'],
    ['Timeout without engine is not recognised', { kind: 'Timeout' }, 'ruby', 'Unexpected error running ruby regex engine'],
    ['a count of the wrong type is not recognised', { kind: 'InputTooLarge', limit_bytes: '10', got_bytes: 1, message: 'too large' }, 'go',
      'go: input exceeded safety limit — too large'],
    ['unknown kind with a timeout message', { kind: 'Weird', message: 'deadline passed' }, 'go', 'go: engine timed out — deadline passed'],
    ['plain text with a parse word', 'Unclosed group', 'perl', 'perl parse error: Unclosed group'],
    ['plain text otherwise', 'boom', 'perl', 'perl runtime error: boom'],
    ['an Error', new Error('line too long'), 'r', 'r: input exceeded safety limit — line too long'],
    ['nothing at all', null, 'dart', 'Unexpected error running dart regex engine'],
  ];
  it.each(cases)('%s', (_name, failure, flavor, expected) => {
    expect(engineErrorText(failure, flavor)).toBe(expected);
    if (typeof failure === 'object' && failure !== null && !(failure instanceof Error)) {
      expect(engineErrorText(new NativeCallError(failure as { kind: string }), flavor)).toBe(expected);
    }
  });
});

describe('character difference', () => {
  const cases: [string, string, string, [string, string][]][] = [
    ['a run of 4 or more is kept', 'hello world', 'hello there world', [['keep', 'hello '], ['insert', 'there '], ['keep', 'world']]],
    ['no common run of 4', 'abc', 'xyz', [['delete', 'abc'], ['insert', 'xyz']]],
    ['short common runs do not count', 'abcX', 'abcY', [['delete', 'abcX'], ['insert', 'abcY']]],
    ['both ends changed', 'one-two-three', 'ONE-two-THREE', [['delete', 'one'], ['insert', 'ONE'], ['keep', '-two-'], ['delete', 'three'], ['insert', 'THREE']]],
    ['equal texts', 'same', 'same', [['keep', 'same']]],
  ];
  it.each(cases)('%s', (_name, a, b, expected) => {
    expect(characterDiff(a, b).map((s) => [s.type, s.text])).toEqual(expected);
  });
});

describe('positions reported by other engines', () => {
  // "t" stands right after a character of every UTF-8 width, and the text
  // repeats "t", so a reading that only checks where a match's text stands
  // finds the wrong one.
  const text = 'té t€ t😀 tt';
  const utf16 = [...text.matchAll(/t/g)].map((m) => m.index!);
  const encoder = new TextEncoder();
  const inUnit = (unit: OffsetUnit, at: number): number =>
    unit === 'utf16' ? at : unit === 'utf8' ? encoder.encode(text.slice(0, at)).length : [...text.slice(0, at)].length;
  const reply = (unit: OffsetUnit, note: string) =>
    utf16.map((at) => ({ match: 't', index: inUnit(unit, at), groups: {}, captures: [], engine_note: note }));

  const notes: [string, OffsetUnit][] = [
    ['pcre2', 'utf8'], ['backtrack-regex', 'utf8'], ['rust-syntax', 'utf8'], ['authentic-rust-regex', 'utf8'],
    ['backtracking', 'utf8'], ['authentic-ecmascript', 'utf8'], ['authentic-java', 'utf16'], ['authentic-csharp', 'utf16'],
    ['authentic-go', 'utf8'], ['authentic-ruby', 'utf8'], ['authentic-postgres', 'utf8'], ['authentic-r', 'codepoint'],
  ];
  it.each(notes)('%s positions are read as %s', (note, unit) => {
    expect(shownMatches(reply(unit, note), text).map((m) => m.index)).toEqual(utf16);
  });

  it.each(['utf8', 'codepoint'] as OffsetUnit[])('reads %s positions in any order, and none inside a character or past the end', (unit) => {
    const sample = 'té\ud800 t€😀x';
    const boundaries = new Map<number, number>([[0, 0]]);
    let at = 0;
    let pos = 0;
    for (const ch of sample) {
      at += ch.length;
      pos += unit === 'utf8' ? encoder.encode(ch).length : 1;
      boundaries.set(pos, at);
    }
    const asked = [pos, 0, 3, 2, pos + 1, 9, 1, -1, 5, 4, 12, 11, 10, 6, 7, 8, pos];
    const map = new OffsetReader(sample).map(unit);
    expect(asked.map((p) => map(p))).toEqual(asked.map((p) => boundaries.get(p) ?? null));
  });

  it('the unit of a replace follows the road that answered', () => {
    expect(unitForFlavor('kotlin', true)).toBe('utf16');
    expect(unitForFlavor('kotlin', false)).toBe('utf8');
    expect(unitForFlavor('postgresql', true)).toBe('utf8');
    expect(unitForFlavor('r', true)).toBe('codepoint');
  });

  it('reads replacement triples in the engine’s unit', () => {
    const start = encoder.encode('héllo ').length;
    const spans = spansFromTriples('héllo wörld', [[start, start + 6, 'there']], 'héllo there', 'utf8');
    expect(spans).toEqual([{ type: 'keep', text: 'héllo ' }, { type: 'delete', text: 'wörld' }, { type: 'insert', text: 'there' }]);
  });

  it('turns native match replies into the panel’s shape', () => {
    const raw = [{ match: 'ö', index: 8, groups: { v: 'ö' }, captures: [null, 'ö'], engine_note: 'pcre2' }];
    expect(shownMatches(raw, 'héllo wörld')).toEqual([{ match: 'ö', index: 7, groups: { v: 'ö' }, captures: ['', 'ö'] }]);
  });
});

describe('replace replies', () => {
  it('an engine that lists no replacements gives no count rather than 0', () => {
    const shown = shownReplacement({ result: 'xb', count: 0, replacements: [] }, 'ab', 'utf8');
    expect(shown.count).toBeNull();
    expect(shown.result).toBe('xb');
  });

  it('listed replacements are counted', () => {
    expect(shownReplacement({ result: 'xx', count: 2, replacements: [[0, 1, 'x'], [1, 2, 'x']] }, 'ab', 'utf8').count).toBe(2);
  });
});

describe('engine availability', () => {
  beforeEach(resetEngineAvailability);
  afterEach(uninstallFakeNative);

  it('asks once per flavour, shares a question in flight and keeps the answer', async () => {
    let resolve: () => void = () => {};
    const gate = new Promise<void>((r) => (resolve = r));
    const fake = installFakeNative({
      engine_available_for_flavor: async () => {
        await gate;
        return true;
      },
      engine_enabled_for_flavor: () => false,
    });
    const first = engineAvailability('go');
    const second = engineAvailability('go');
    resolve();
    expect(await first).toEqual({ available: true, enabled: false });
    expect(await second).toEqual({ available: true, enabled: false });
    await engineAvailability('go');
    expect(fake.calls).toHaveLength(2);
  });

  it.each([
    ['shell without its program writes the in-process syntax', 'shell', false, '\\U${2}\\E'],
    ['go without its program writes the in-process syntax', 'go', false, '${2}'],
    ['ruby with its program writes ruby', 'ruby', true, '\\2'],
    ['go with its program writes go', 'go', true, '${2}'],
    ['postgresql with its program writes backslash references', 'postgresql', true, '\\2'],
  ])('%s', async (_name, flavor, present, expected) => {
    installFakeNative({ engine_available_for_flavor: () => true, engine_enabled_for_flavor: () => present });
    const blocks = [{ type: 'transform', kind: 'upper', child: { type: 'group', index: 2, name: '' } }] as const;
    expect((await nativeReplacement([...blocks], flavor)).replacement).toBe(expected);
  });

  it('a failed question counts as absent and is asked again later', async () => {
    installFakeNative({
      engine_available_for_flavor: () => {
        throw new FakeFailure('bridge down');
      },
      engine_enabled_for_flavor: () => true,
    });
    expect(await engineAvailability('java')).toEqual({ available: false, enabled: false });
    installFakeNative({ engine_available_for_flavor: () => true, engine_enabled_for_flavor: () => true });
    expect(await engineAvailability('java')).toEqual({ available: true, enabled: true });
  });
});
