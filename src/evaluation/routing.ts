// Where a test or replace of the current pattern is evaluated: JavaScript and
// TypeScript in the page itself, every other flavour by the native side,
// which uses the flavour's engine program when it is there.
import { inProcessSyntax, renderReplacement, renderWithSyntax, type ReplaceBlock } from '../model/replacement';
import { isAuthentic } from './availability';

export function isNativeFlavor(flavor: string): boolean {
  return flavor !== 'javascript' && flavor !== 'typescript';
}

export interface NativeReplacement {
  /** The template, in the syntax of the engine that will expand it. */
  replacement: string;
  /** Whether the flavour's engine program answers (else an in-process engine). */
  authentic: boolean;
}

/**
 * The replacement as the answering engine reads it: the flavour's own syntax
 * when its engine program answers, else the template language of the
 * in-process engines that stand in.
 */
export async function nativeReplacement(blocks: readonly ReplaceBlock[], flavor: string): Promise<NativeReplacement> {
  const authentic = await isAuthentic(flavor);
  return {
    replacement: authentic ? renderReplacement(blocks, flavor) : renderWithSyntax(blocks, inProcessSyntax(flavor)),
    authentic,
  };
}
