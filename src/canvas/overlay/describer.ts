// The overlay's generated sentence: the pattern model's plain-language
// describer in the current language. Should it fail on a tree, the overlay
// names the pattern text itself.
import { lookupMessage } from '../../i18n/catalog';
import { describePattern } from '../../model/describe';
import { generateBody } from '../../model/generator';
import type { RegexNode } from '../../model/types';

function standIn(body: RegexNode[]): string {
  try {
    return `matches the pattern ${generateBody({ body, flavor: 'javascript' })}`;
  } catch {
    return 'matches the pattern shown above';
  }
}

export function describeForOverlay(body: RegexNode[], flags: readonly string[]): string {
  try {
    return describePattern(body, flags, lookupMessage);
  } catch {
    return standIn(body);
  }
}
