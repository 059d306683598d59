// The shell plug-in: opens a link in the default browser. Links outside the
// program's allowed sites are refused; the caller then opens them itself.
import { pluginCall } from '../native';

export async function openUrl(url: string): Promise<void> {
  await pluginCall('shell', 'open', { url });
}
