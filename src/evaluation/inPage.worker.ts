// The worker that matches big texts for `InPageRunner`.
import { answerJob, type JobRequest } from './inPageJob';

self.onmessage = (event: MessageEvent<JobRequest>) => {
  const { reply, transfer } = answerJob(event.data);
  self.postMessage(reply, { transfer });
};
