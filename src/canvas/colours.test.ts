import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { BLOCK_KINDS } from './nodeInfo';

// Blocks and pattern tokens take their colours from rules in canvas.css keyed
// by colour key; a key without its rules would draw uncoloured.
const canvasCss = readFileSync(resolve(__dirname, 'canvas.css'), 'utf8');
const tokensCss = readFileSync(resolve(__dirname, '../theme/tokens.css'), 'utf8');
const count = (text: string, needle: string) => text.split(needle).length - 1;

describe('every colour key has its colours', () => {
  it.each(BLOCK_KINDS)('%s', (key) => {
    expect(canvasCss).toContain(
      `.block-frame[data-node-kind='${key}'], .pill-block[data-node-kind='${key}'] `
        + `{ --block-bg: var(--pill-bg-${key}); --block-fg: var(--pill-fg-${key}); }`,
    );
    expect(canvasCss).toContain(`.cp-fg-${key} { color: var(--pill-fg-${key}); }`);
    expect(canvasCss).toContain(`.cp-bg-${key} { background: var(--pill-bg-${key}); }`);
    // One value for the light theme and one for the dark.
    expect([count(tokensCss, `--pill-bg-${key}:`), count(tokensCss, `--pill-fg-${key}:`)]).toEqual([2, 2]);
  });
});
