// Where the overlay gets its generated sentence. The plain-language
// describer of the pattern model is wired in with setOverlayDescriber; until
// it is, the overlay names the pattern text itself.
import { generateBody } from '../../model/generator';
import type { RegexNode } from '../../model/types';

export type OverlayDescriber = (body: RegexNode[], flags: readonly string[]) => string;

function standIn(body: RegexNode[]): string {
  try {
    return `matches the pattern ${generateBody({ body, flavor: 'javascript' })}`;
  } catch {
    return 'matches the pattern shown above';
  }
}

let describer: OverlayDescriber = standIn;

export function setOverlayDescriber(next: OverlayDescriber): void {
  describer = next;
}

export function describeForOverlay(body: RegexNode[], flags: readonly string[]): string {
  try {
    return describer(body, flags);
  } catch {
    return standIn(body);
  }
}
