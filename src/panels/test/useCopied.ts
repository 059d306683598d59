import { useEffect, useState } from 'react';

/** Which of a few copy buttons just copied, cleared after `ms`. */
export function useCopied<T extends string>(ms: number): [T | null, (item: T, text: string) => Promise<void>] {
  const [copied, setCopied] = useState<T | null>(null);
  useEffect(() => {
    if (copied === null) return;
    const timer = setTimeout(() => setCopied(null), ms);
    return () => clearTimeout(timer);
  }, [copied, ms]);
  async function copy(item: T, text: string) {
    try {
      await navigator.clipboard.writeText(text);
      setCopied(item);
    } catch {
      // Clipboard refused: the button keeps its label.
    }
  }
  return [copied, copy];
}
