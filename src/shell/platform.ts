// Which keyboard the user has: Command on a Mac, Control elsewhere.
export function detectPlatform(): 'mac' | 'web' {
  const ua = typeof navigator !== 'undefined' ? navigator.userAgent.toLowerCase() : '';
  return ua.includes('macintosh') || ua.includes('mac os') ? 'mac' : 'web';
}

/** How a shortcut with the primary modifier reads on this platform. */
export function shortcutLabel(key: string): string {
  return detectPlatform() === 'mac' ? `⌘${key}` : `Ctrl+${key}`;
}
