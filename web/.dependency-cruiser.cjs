// The front end's layers point one way. From the bottom up:
//   core       the editor engine; imports nothing of ours
//   lib        plain records and helpers every layer reads
//   api        service clients, no React views
//   ui         shared presentational pieces
//   editor-ui  the editor's interface
//   features   entities, AI, mood, records, statistics
//   app        the root, workspace and screens that compose everything
// A module may import only from layers below its own.
const layers = ['core', 'lib', 'api', 'ui', 'editor-ui', 'features', 'app'];

const upwardRules = layers.slice(0, -1).map((layer, index) => ({
  name: `${layer}-imports-only-below`,
  comment: `${layer} must not import from ${layers.slice(index + 1).join(', ')}`,
  severity: 'error',
  from: { path: `^${layer}/` },
  to: { path: `^(${layers.slice(index + 1).join('|')})/` },
}));

module.exports = {
  forbidden: [
    ...upwardRules,
    {
      name: 'core-imports-no-packages',
      comment: 'the engine runs on the page alone: no framework, no client',
      severity: 'error',
      from: { path: '^core/', pathNot: '[.]test[.]ts$' },
      to: { dependencyTypes: ['npm', 'npm-dev'] },
    },
    {
      name: 'api-has-no-views',
      comment: 'React views and providers of the clients live above the client layer',
      severity: 'error',
      from: { path: '^api/.+[.]tsx$' },
      to: {},
    },
    {
      name: 'api-renders-nothing',
      severity: 'error',
      from: { path: '^api/' },
      to: { path: 'node_modules/react-dom' },
    },
    {
      name: 'no-circular',
      severity: 'error',
      from: {},
      to: { circular: true },
    },
  ],
  options: {
    doNotFollow: { path: 'node_modules' },
    exclude: { path: '(^|/)(node_modules|dist)/' },
    tsConfig: { fileName: 'tsconfig.json' },
    tsPreCompilationDeps: true,
    enhancedResolveOptions: { exportsFields: ['exports'], conditionNames: ['import', 'require', 'node', 'default'] },
  },
};
