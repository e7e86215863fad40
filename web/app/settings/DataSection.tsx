import { ExportControl } from './ExportControl';
import { ImportControl } from './ImportControl';

/** "Данные": the way out of Kov and the ways in. */
export function DataSection() {
  return (
    <div className="flex flex-col gap-3">
      <ExportControl />
      <ImportControl />
    </div>
  );
}
