import { describe, expect, it } from 'vitest';
import { normaliseTree } from '../model/normalise';
import { parsePattern } from '../model/parser';
import { walkNodes } from '../model/tree';
import type { GroupNode } from '../model/types';
import { capturingNumber } from './nodeInfo';

describe('group headings', () => {
  it('number the capturing groups in the order the pattern opens them, a conditional\'s condition first', () => {
    const body = normaliseTree(parsePattern('(?(?=(x))x(y)|(z))(?<n>w)(v)', [], 'pcre').body);
    const numbers: Record<string, number> = {};
    walkNodes(body, (node) => {
      if (node.type === 'group') numbers[JSON.stringify(node.children.map((c) => c.type === 'character' && c.value))] = capturingNumber(body, node as GroupNode);
    });
    expect(numbers).toEqual({ '["x"]': 1, '["y"]': 2, '["z"]': 3, '["w"]': 0, '["v"]': 4 });
  });
});
