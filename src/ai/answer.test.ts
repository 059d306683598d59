import { resetShell } from '../shell/testing';
import { useInterfaceStore } from '../state/store';
import { formatAiReply, parseAiJson, toAiResponse } from './answer';
import { buildSystemPrompt, buildUserTurn, NO_PATTERN_LINE, normalizeChatText, prepareSampleText } from './prompt';

describe('reading answers', () => {
  it.each([
    ['a fenced reply', '```json\n{"pattern":"x"}\n```', { pattern: 'x' }],
    ['prose around the object and a shorter brace block after it', 'Sure! {"pattern":"a+","flags":["g"]} and {x}', { pattern: 'a+', flags: ['g'] }],
    ['control characters inside the object', 'here: {"pattern":"b\u0001"}', { pattern: 'b' }],
  ])('%s', (_, text, expected) => {
    expect(parseAiJson(text, 'P')).toEqual(expected);
  });

  it('no object gives the provider and the length received', () => {
    expect(() => parseAiJson('no json here', 'Gemini')).toThrow('Gemini response did not contain valid JSON (12 chars).');
    // A closing brace before any opening one sends the count below zero: no block starts until it climbs back.
    expect(() => parseAiJson('} {"pattern":"c"}', 'P')).toThrow('P response did not contain valid JSON (17 chars).');
  });

  it('keeps only well-typed fields', () => {
    const r = toAiResponse(JSON.stringify({
      pattern: 5, flags: ['g', 1, 'i'], notes: 'x', testText: 't', annotations: { a: 'label', b: 3 }, description: null,
    }), 'P', 'm');
    expect(r).toEqual({ pattern: '', flags: ['g', 'i'], explanation: '', notes: [], testText: 't', annotations: { a: 'label' }, model: 'm' });
    expect(toAiResponse('null', 'P', 'm').pattern).toBe('');
    expect(formatAiReply(toAiResponse('42', 'P', 'm'))).toBe('No response received.');
  });

  it('formats explanation, pattern with unfiltered flags, and notes', () => {
    expect(formatAiReply({ pattern: 'a', flags: ['g', 'y'], explanation: 'why', notes: ['n1', 'n2'], testText: '', model: '' }))
      .toBe('why\n\n`/a/gy`\n\nn1\nn2');
  });
});

describe('what is sent', () => {
  it('normalises chat text', () => {
    expect(normalizeChatText(' a  \r\n\r\n\r\n\tb\t\rc ')).toBe('a\n\n\tb\nc');
    expect(normalizeChatText(undefined)).toBe('');
  });

  it('collapses long runs of one line', () => {
    expect(prepareSampleText(Array(5000).fill('same line').join('\n'))).toBe('same line\n...(×4999 repeated)');
    expect(prepareSampleText('a\na\nb\n\n\n\nc')).toBe('a\na\nb\n\nc');
  });

  it('cuts a long sample to 2,000 bytes with the marker, never inside a code point', () => {
    const text = Array.from({ length: 1000 }, (_, i) => `é${i}`).join('\n');
    const out = prepareSampleText(text);
    expect(out.endsWith('\n[...truncated, sample only]')).toBe(true);
    const bytes = new TextEncoder().encode(out).length;
    expect(bytes).toBeLessThanOrEqual(2000);
    expect(bytes).toBeGreaterThan(1990);
    expect(out).not.toContain('\uFFFD');
  });

  it('without a pattern sends the no-pattern line and the contract, no sample', () => {
    const turn = buildUserTurn('  ', 'g', 'sample');
    expect(turn.startsWith(`${NO_PATTERN_LINE}\n\nRespond with JSON only, schema: `)).toBe(true);
    expect(turn).not.toContain('sample_text');
    expect(buildUserTurn(' a ', ' gi ', 'x')).toContain('<current_pattern>/a/gi</current_pattern>\n\n<sample_text>\nx\n</sample_text>');
  });

  it('names the reply language only for the four interface languages', () => {
    expect(buildSystemPrompt('JavaScript', 'de')).toContain('visual JavaScript regex editor. Reply in German. ');
    expect(buildSystemPrompt('JavaScript', 'es')).not.toContain('Reply in');
  });
});

describe('applying an answer', () => {
  beforeEach(() => resetShell());
  const s = () => useInterfaceStore.getState();

  it('replaces the body as one undo step, labels annotated nodes, then flags and sample text', () => {
    s().importRegex('old', ['g'], 'javascript');
    s().applyAiAnswer({
      pattern: '\\d{3}(-)x', flags: ['g', 'gi', 'y', 'm'], explanation: '', notes: [], testText: '123-x', model: 'm',
      annotations: { '\\d{3}': 'area code', '(-)': 'dash' },
    });
    expect(s().regexString).toBe('\\d{3}(-)x');
    expect(s().regex.flags).toEqual(['g', 'm']);
    expect(s().testText).toBe('123-x');
    const labels = s().regex.body.map((n) => n.annotation?.label);
    expect(labels).toContain('area code');
    expect(labels).toContain('dash');
    expect(s().regex.body.find((n) => n.annotation)?.annotation?.aiGenerated).toBe(true);
    s().performUndo();
    expect(s().regexString).toBe('\\d{3}(-)x');
    expect(s().regex.flags).toEqual(['g']);
    s().performUndo();
    expect(s().regexString).toBe('old');
  });

  it('an answer without flags is undone in one step', () => {
    s().importRegex('old', ['g'], 'javascript');
    s().applyAiAnswer({ pattern: 'a|b', flags: [], explanation: '', notes: [], testText: '', model: 'm' });
    expect(s().regexString).toBe('a|b');
    s().performUndo();
    expect(s().regexString).toBe('old');
  });

  it('the refusal object and an oversized pattern change nothing', () => {
    s().importRegex('keep', ['i'], 'javascript');
    s().setTestText('t');
    const before = s().regex;
    s().applyAiAnswer({ pattern: '', flags: ['g'], explanation: 'I can only help with regular expressions.', notes: [], testText: 'x', model: 'm' });
    expect(() => s().applyAiAnswer({ pattern: 'a'.repeat(100_001), flags: ['g'], explanation: '', notes: [], testText: 'x', model: 'm' }))
      .toThrow(/Pattern too large/);
    expect(s().regex).toBe(before);
    expect(s().testText).toBe('t');
  });
});
