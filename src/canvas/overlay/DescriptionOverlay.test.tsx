import { act, fireEvent, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { generateBody } from '../../model/generator';
import { parsePattern } from '../../model/parser';
import type { RegexNode } from '../../model/types';
import { renderInLocale, resetShell } from '../../shell/testing';
import { useInterfaceStore } from '../../state/store';
import { RailroadCanvas } from '../RailroadCanvas';
import { CanvasDndProvider } from '../dnd/CanvasDndProvider';
import { DescriptionOverlay } from './DescriptionOverlay';
import { patternTokens } from './patternTokens';

const state = () => useInterfaceStore.getState();
const tokensOf = (pattern: string, flavor = 'javascript') => patternTokens(parsePattern(pattern, [], flavor).body, flavor);

beforeEach(() => resetShell());

describe('pattern tokens', () => {
  it('gives a lazy quantifier a pill whose tooltip ends with (lazy)', () => {
    const t = tokensOf('a+?');
    expect(t.map((x) => x.text)).toEqual(['a', '+?']);
    expect(t[1].pill).toBeDefined();
    expect(t[1].desc).toBe('Requires the previous element at least once, with no upper limit. (lazy)');
    expect(t[1].nodeId).toBe(`${t[0].nodeId}:q`);
  });

  it.each([
    ['python', '(?P<year>'],
    ['javascript', '(?<year>'],
  ])('opens a named group in %s with %s', (flavor, open) => {
    expect(tokensOf('(?<year>\\d)', flavor)[0].text).toBe(open);
  });

  it('writes a quoted literal with \\Q…\\E only where the flavour knows it', () => {
    const body = parsePattern('a', [], 'java').body;
    if (body[0].type === 'character') body[0].quoted = true;
    expect(patternTokens(body, 'java').map((x) => x.text)).toEqual(['\\Q', 'a', '\\E']);
    expect(patternTokens(body, 'javascript').map((x) => x.text)).toEqual(['a']);
  });

  it('reads as the written pattern, with the groups the writer adds', () => {
    const edited = (pattern: string, flavor: string, edit: (body: RegexNode[]) => void) => {
      const body = parsePattern(pattern, [], flavor).body;
      edit(body);
      return [flavor, body] as const;
    };
    const cases = [
      ...([
        ['javascript', 'a(b|c)d'], ['javascript', '(?<y>a)\\k<y>[^a-c\\d]'], ['ruby', '(?~abc)'], ['pcre', '\\Qa.b\\E'],
        ['java', '\\Qa.b\\E+'], ['php', '(?(1)a|)'], ['php', '(?(1)a|b|c)'], ['python', '(?P<n>x)(?P=n)'],
      ] as const).map(([flavor, pattern]) => [flavor, parsePattern(pattern, [], flavor).body] as const),
      edited('abc', 'javascript', (b) => { b[0].quantifier = { kind: '+', lazy: false }; }),
      edited('a*b+', 'php', (b) => { (b[1] as { value: string }).value = ''; }),
      edited('(a)\\1x', 'pcre', (b) => { (b[2] as { value: string }).value = '0'; }),
      edited('a|b', 'javascript', (b) => { b.push(...parsePattern('c').body); }),
      edited('id{x}', 'python', (b) => { (b[2] as { value: string }).value = '2'; }),
      edited('*a\\', 'javascript', (b) => { b.unshift(...parsePattern('x').body); }),
      edited('x|a\\', 'javascript', () => {}),
      edited('(?n)^ERROR.*$', 'postgresql', () => {}),
      edited('[a\\', 'javascript', () => {}),
      edited('[\\0g]', 'pcre', (b) => { ((b[0] as { children: { value: string }[] }).children[1]).value = '7'; }),
    ];
    for (const [flavor, body] of cases) {
      const written = generateBody({ body, flavor });
      expect(patternTokens(body, flavor).map((x) => x.text).join(''), written).toBe(written);
    }
    const [, grouped] = cases[8];
    expect(patternTokens(grouped, 'javascript').map((x) => x.text)).toEqual(['(?:', 'abc', ')', '+']);
  });

  it('colours \\D as digitNeg, titled Non-digit; class members sit on the class background', () => {
    const [d] = tokensOf('\\D');
    expect(d).toMatchObject({ text: '\\D', color: 'digitNeg', title: 'Non-digit' });
    const cls = tokensOf('[a-z]');
    expect(cls[1]).toMatchObject({ text: 'a-z', bg: 'class', title: 'Range' });
    expect(cls[1].desc).toBe('Matches a character in the range "a" to "z" (char code 97 to 122).');
  });

  it.each([
    ['a{3}', 'Requires exactly 3 occurrences of the previous element.'],
    ['a{1,}', 'Requires at least 1 occurrence of the previous element.'],
    ['a{2,4}', 'Allows 2 to 4 occurrences of the previous element.'],
  ])('%s quantifier tooltip', (pattern, desc) => {
    expect(tokensOf(pattern)[1].desc).toBe(desc);
  });
});

function renderCanvas() {
  return renderInLocale(
    <CanvasDndProvider>
      <RailroadCanvas />
    </CanvasDndProvider>,
  );
}

describe('description overlay', () => {
  it('shows slashes and flags for javascript, none for python', () => {
    act(() => state().importRegex('a', ['g'], 'javascript'));
    const { unmount } = renderCanvas();
    const pattern = document.querySelector('.coloured-pattern')!;
    expect(pattern.textContent).toBe('/a/g');
    unmount();
    act(() => state().importRegex('a', [], 'python'));
    renderCanvas();
    expect(document.querySelector('.coloured-pattern')!.textContent).toBe('a');
  });

  it('draws each token in the colours of its key: text, the background of its construct, the quantifier pill', () => {
    act(() => state().importRegex('\\D[a]+', [], 'python'));
    renderCanvas();
    const colours = [...document.querySelectorAll('.coloured-pattern .cp-token')].map((e) => [
      e.textContent, [...e.classList].filter((c) => /^cp-(fg|bg)-/.test(c)).join(' '),
    ]);
    expect(colours).toEqual([
      ['\\D', 'cp-fg-digitNeg'],
      ['[', 'cp-fg-class cp-bg-class'],
      ['a', 'cp-bg-class'],
      [']', 'cp-fg-class cp-bg-class'],
      ['+', 'cp-fg-quantifier cp-bg-quantifier'],
    ]);
  });

  it('hovering a quantifier pill rings the badge of its block on the canvas', () => {
    act(() => state().importRegex('a+?', [], 'javascript'));
    renderCanvas();
    const id = state().regex.body[0].id;
    const pill = document.querySelector<HTMLElement>(`.coloured-pattern [data-node-id="${id}:q"]`)!;
    fireEvent.pointerEnter(pill);
    expect(state().hoveredNodeId).toBe(`${id}:q`);
    expect(state().relatedNodeId).toBe(id);
    expect(document.querySelector(`.railroad-canvas [data-node-id="${id}:q"]`)!.classList.contains('is-ringed')).toBe(true);
    expect(screen.getByRole('tooltip').textContent).toBe('Quantifier. Requires the previous element at least once, with no upper limit. (lazy)');
    fireEvent.pointerLeave(pill);
    expect(state().hoveredNodeId).toBeNull();
  });

  it('drops a stale AI description when the pattern is edited, keeps one that came with it', () => {
    act(() => state().importRegex('ab', [], 'javascript'));
    renderInLocale(<DescriptionOverlay />);
    act(() => state().setAiDescription('Finds the letters a and b'));
    expect(screen.getByText('This regular expression finds the letters a and b.')).toBeTruthy();
    act(() => state().appendNode(parsePattern('c').body[0]));
    expect(state().aiDescription).toBeNull();
    expect(screen.queryByText(/finds the letters/)).toBeNull();
    act(() => {
      state().importRegex('x', [], 'javascript');
      state().setAiDescription('Matches an x.');
    });
    expect(state().aiDescription).toBe('Matches an x.');
    expect(screen.getByText('This regular expression matches an x.')).toBeTruthy();
  });

  it('collapses to a bar and opens again when the pattern changes', () => {
    act(() => state().importRegex('ab', [], 'javascript'));
    renderInLocale(<DescriptionOverlay />);
    fireEvent.click(screen.getByTitle('Hide the description'));
    expect(document.querySelector('.coloured-pattern')).toBeNull();
    expect(screen.getByTitle('Show the description')).toBeTruthy();
    act(() => state().importRegex('abc', [], 'javascript'));
    expect(document.querySelector('.coloured-pattern')).toBeTruthy();
  });
});
