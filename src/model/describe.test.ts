import { describe as group, expect, it } from 'vitest';
import { formatMessage, type Catalogs } from '../i18n/catalog';
import { describeEn } from '../i18n/catalogs/describe';
import { describeModel, describePattern } from './describe';
import { parsePattern } from './parser';

const catalogs = { en: describeEn, nl: {}, fr: {}, de: {} } as unknown as Catalogs;
const en = (key: string, values?: Record<string, string | number>) => formatMessage(catalogs, 'en', key, values);
const say = (pattern: string, flags: string[] = [], flavor = 'javascript') =>
  describePattern(parsePattern(pattern, flags, flavor).body, flags, en);

group('plain-language description', () => {
  const cases: [name: string, pattern: string, expected: string][] = [
    ['a run of literals is one quoted string', 'abc', 'matches literally "abc".'],
    ['a single character is quoted alone', 'a', 'matches "a".'],
    ['escaped literals are resolved', 'a\\.b', 'matches literally "a.b".'],
    ['a lone space', ' ', 'matches a space.'],
    ['a simple plus pluralises', '\\d+', 'matches one or more digits.'],
    ['lazy range on a shortcut class', '[a-z]{2,5}?', 'matches between 2 and 5 lowercase letters, non-greedy.'],
    ['group prefix and first connector', '(\\w+)-', 'matches (captured) one or more word characters, followed by "-".'],
    ['connectors rotate', '\\d\\s\\w.x', 'matches a digit, followed by whitespace, then a word character, and then any character, next "x".'],
    ['the fifth join wraps around', '^a\\db\\dc$', 'matches start of line, followed by "a", then a digit, and then "b", next a digit, followed by "c", then end of line.'],
    ['password rules become requirements', '^(?=.*\\d)(?=.*[A-Z]).{8,}$',
      'matches start of line, and then at least 8 characters, next end of line (requires: at least one digit; at least one uppercase letter).'],
    ['a negated lookahead is a "no" requirement', '(?!.*\\s)', 'matches (requires: no whitespace).'],
    ['dotted quad is summarised', '\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}',
      'matches 4 groups of between 1 and 3 digits, separated by ".".'],
    ['summary keeps anchors and the rest', '^\\d+-\\d+-\\d+x$',
      'matches start of line, followed by 3 groups of one or more digits, separated by "-", followed by "x", then end of line.'],
    ['two repetitions are not a summary', '\\d-\\d-x', 'matches a digit, followed by "-", then a digit, and then literally "-x".'],
    ['a repeated branch is dropped', 'cat|dog|cat', 'matches either literally "cat" or literally "dog".'],
    ['six short branches: one of', 'a|b|c|d|e|f', 'matches one of: "a", "b", "c", "d", "e", "f".'],
    ['five long branches: either with more', 'aaaaaaaaaaaaaaaaaaaaaaaaa|b|c|d|e',
      'matches either literally "aaaaaaaaaaaaaaaaaaaaaaaaa" or "b" (and 3 other alternatives).'],
    ['byte idiom', '(?:25[0-5]|2[0-4]\\d|[01]?\\d\\d?)', 'matches a number from 0 to 255.'],
    ['month idiom quantified', '(?:0[1-9]|1[0-2])?', 'matches an optional month (01–12).'],
    ['class member by member', '[a-z_]', 'matches lowercase letter or "_".'],
    ['three members form an or-list', '[a-c\\d.]', 'matches letter from a to c, a digit, or ".".'],
    ['negated class of six letters', '[^abcdef]', 'matches any character except certain special characters.'],
    ['negated class of two', '[^ab]', 'matches any character except "a" or "b".'],
    ['two ranges make a letter', '[A-Za-z]+', 'matches one or more letters.'],
    ['a quoted phrase is never pluralised', '(?:ab)+', 'matches literally "ab", one or more times.'],
    ['a category name pluralises', '\\p{Sc}{2,}', 'matches at least 2 currency symbols.'],
    ['star on a literal', 'a*', 'matches "a", repeated zero or more times.'],
    ['optional literal', 'a?', 'matches an optional "a".'],
    ['exact count', '\\d{4}', 'matches exactly 4 digits.'],
    ['exact one is the phrase itself', '\\d{1}', 'matches digit.'],
    ['at least one is one or more', '\\w{1,}', 'matches one or more word characters.'],
    ['complex phrase repeats with times', '(ab){2}', 'matches (captured) literally "ab", repeated exactly 2 times.'],
    ['named group', '(?<year>\\d{4})', 'matches (captured as "year") exactly 4 digits.'],
    ['atomic group', '(?>a)', 'matches (atomic, non-backtracking) "a".'],
    ['scoped flags', '(?i-s:a)', 'matches (with case-insensitive matching and without dotAll matching) "a".'],
    ['lookbehind outside a requirement', '(?<=\\$)\\d', 'matches preceded by "$", followed by a digit.'],
    ['negated escapes', '\\D\\W\\S', 'matches a non-digit character, followed by a non-word character, then non-whitespace.'],
    ['anchors and boundaries', '\\bx\\B', 'matches a word boundary, followed by "x", then a non-word boundary.'],
    ['backreference by number', '(a)\\1', 'matches (captured) "a", followed by same text as group #1.'],
    ['backreference by name', '(?<q>a)\\k<q>', 'matches (captured as "q") "a", followed by same text as group "q".'],
    ['whole-pattern recursion', 'a(?R)', 'matches "a", followed by the whole pattern recursively.'],
    ['unicode category and script', '\\p{Lu}\\P{Han}', 'matches a capital (uppercase) letter, followed by a non-Han (Chinese) script character.'],
    ['unknown property', '\\p{Ogham}', 'matches a Ogham character.'],
    ['dot plus lazy', '.+?', 'matches one or more characters, non-greedy.'],
    ['dot star', '.*', 'matches any characters.'],
    ['empty group describes nothing', '()', 'matches (captured) nothing.'],
  ];
  for (const [name, pattern, expected] of cases) {
    it(name, () => expect(say(pattern, [], pattern.includes('(?R)') || pattern.includes('(?>') ? 'php' : 'javascript')).toBe(expected));
  }

  it('conditionals name their condition and branches', () => {
    expect(say('(a)?(?(1)b|c)', [], 'php')).toBe(
      'matches an optional (captured) "a", followed by (conditional: if group #1 matched, then "b", else "c").');
    expect(say('(?(<n>)b)', [], 'php')).toBe('matches (conditional: if group "n" matched, then "b").');
  });

  it('an empty body is the empty text', () => {
    expect(describePattern([], ['g'], en)).toBe('Empty pattern — matches nothing.');
  });

  it('flags add a second line; unknown letters stand as they are', () => {
    expect(say('a', ['g', 'i'])).toBe('matches "a".\nFlags: global, case-insensitive.');
    expect(describeModel(parsePattern('a', ['n'], 'postgresql'), en)).toBe('matches "a".\nFlags: n.');
  });

  it('a long sentence is cut at a space with the count of what was cut', () => {
    const text = Array.from({ length: 40 }, (_, i) => `(w${i})`).join('');
    const out = say(text);
    const [sentence, tail] = out.split(' … [+');
    expect(sentence.length).toBeLessThanOrEqual(350);
    expect(out.endsWith(' more chars; complex pattern]')).toBe(true);
    const connectors = [', followed by ', ', then ', ', and then ', ', next '];
    const full = 'matches ' + Array.from({ length: 40 }, (_, i) => `${i ? connectors[(i - 1) % 4] : ''}(captured) literally "w${i}"`).join('') + '.';
    const n = Number(/^(\d+) more chars/.exec(tail)![1]);
    expect(sentence.length + n).toBe(full.length);
    expect(full.charAt(sentence.length)).toBe(' ');
  });

  it('a sentence of exactly the limit stays whole', () => {
    const filler = 'x'.repeat(350 - 'matches literally "".'.length);
    const out = say(filler);
    expect(out.length).toBe(350);
    expect(out).not.toContain('…');
  });
});
