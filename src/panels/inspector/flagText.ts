/** "enable i, disable m" for a scoped-flag group. */
export function describeFlagLetters(on: string | undefined, off: string | undefined): string {
  const parts: string[] = [];
  if (on) parts.push(`enable ${on}`);
  if (off) parts.push(`disable ${off}`);
  return parts.join(', ');
}
