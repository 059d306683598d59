import { describe, expect, it } from 'vitest';
import { parsePattern } from './parser';
import { nestingDepth } from './tree';

describe('nesting depth', () => {
  const nest = (n: number) => '('.repeat(n) + 'a' + ')'.repeat(n);
  const cases: [string, number][] = [
    ['', 0],
    ['abc', 0],
    ['a|b', 1],
    ['[a-z]', 1],
    ['(a)((b))', 2],
    ['(?(?=(x))a|b)', 3],
    // As deep as the parser allows, without overflowing the call stack.
    [nest(1000), 1000],
  ];
  it.each(cases)('%s nests %i deep', (pattern, depth) => {
    expect(nestingDepth(parsePattern(pattern).body)).toBe(depth);
  });
});
