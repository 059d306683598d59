// The shell plug-in: opens a link in the default browser. Links outside the
// program's allowed sites are refused; the caller then opens them itself.
import { isDesktop, pluginCall } from '../native';

export async function openUrl(url: string): Promise<void> {
  await pluginCall('shell', 'open', { url });
}

/** Opens a web page in the system browser; where the program refuses the
 * address or is absent, in a new page window without a way back to this one. */
export function openExternal(url: string): void {
  const fallback = () => {
    window.open(url, '_blank', 'noopener,noreferrer');
  };
  if (!isDesktop()) return fallback();
  openUrl(url).catch(fallback);
}
