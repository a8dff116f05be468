// The researcher's part of the experiment: jsPsych timeline nodes shown
// before the session (a consent form) and after its last trial, before the
// rows are saved (a questionnaire; its answers become columns after the
// desktop's, the same on every row). index.html loads the plugins in
// jspsych/ (jsPsychHtmlButtonResponse, jsPsychSurveyText,
// jsPsychSurveyMultiChoice). For example:
//
//   const consent = {
//     type: jsPsychHtmlButtonResponse,
//     stimulus: '<p>I agree to take part in this study.</p>',
//     choices: ['I agree'],
//   };
//   const questionnaire = {
//     type: jsPsychSurveyText,
//     questions: [{ prompt: 'Your age', name: 'age' }],
//   };
//   Wendro.run({ before: [consent], after: [questionnaire] });
Wendro.run({ before: [], after: [] });
