// Where a test or replace of the current pattern is evaluated: JavaScript and
// TypeScript in the page itself, every other flavour by the native side,
// which uses the flavour's engine program when it is there.
import { renderReplacement, type ReplaceBlock } from '../model/replacement';
import { isAuthentic } from './availability';

export function isNativeFlavor(flavor: string): boolean {
  return flavor !== 'javascript' && flavor !== 'typescript';
}

/**
 * The syntax a native replacement is written in: the flavour's own when its
 * engine program answers, else the syntax of the in-process engine that
 * stands in (perl for shell's PCRE2, rust for the others).
 */
export async function nativeReplacementText(blocks: readonly ReplaceBlock[], flavor: string): Promise<string> {
  const authentic = await isAuthentic(flavor);
  const syntax = authentic ? flavor : flavor === 'shell' ? 'perl' : 'rust';
  return renderReplacement(blocks, syntax);
}
